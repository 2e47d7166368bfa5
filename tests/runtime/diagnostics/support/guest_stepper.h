// One guest instruction at a time, the way translated code runs it: the reference interpreter
// over the runtime's bus functions, the cycle tick after each instruction, software interrupts
// through runtime_swi, footprints and write/branch trace events where they are switched on.
// Drivers call the yield check themselves before each step.
#pragma once

#include <cstdint>

namespace gbavantro::testing {

// Runs the instruction at R15 and ticks its cycles. Aborts the test process on an instruction
// the interpreter cannot run.
void step_guest_instruction();

}  // namespace gbavantro::testing
