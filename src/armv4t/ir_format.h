// One-line text of a decoded instruction: "08000004 A addeqs r1,r2,r3,lsl #2". The function
// emitter writes it as a comment above every translated instruction, so its exact form is part
// of the generated source and of the checked-in golden files.
#pragma once

#include <string>

#include "armv4t/arm_ir.h"

namespace armv4t {

std::string format_ir(const Instr& instr);

}  // namespace armv4t
