// Compares one decoded record with objdump's rendering of the same encoding: operation class,
// condition, S bit, the registers named, the first immediate and a branch target. objdump
// knows later architectures too; the few places where ARMv4T reads an encoding differently are
// handled by the callers, named, and explained there.
#pragma once

#include <string>

#include "armv4t/arm_ir.h"
#include "armv4t/support/objdump_listing.h"

namespace armv4t::testing {

// Empty when the record agrees with the line; otherwise what differs.
std::string compare_with_objdump(const Instr& instr, const ListingLine& line);

// True when objdump names an instruction this core has (after alias resolution).
bool objdump_knows_v4t(const ListingLine& line);

}  // namespace armv4t::testing
