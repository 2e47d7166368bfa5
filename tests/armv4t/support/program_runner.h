// Runs a raw guest image from its reset vector in the reference interpreter on a FlatBus, the
// way the runtime would: fetch at R15, decode with the decoder of the Thumb state, step, and take
// the software-interrupt and undefined-instruction exceptions the step hands back. A branch to
// itself ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "armv4t/cpu_state.h"
#include "armv4t/support/flat_bus.h"

namespace armv4t::testing {

struct RunOutcome {
  bool halted = false;
  std::uint64_t steps = 0;
  std::uint64_t cycles = 0;
  std::string error;  // empty unless the run stopped on something the runner cannot take
};

// Reset state: Supervisor mode, interrupts off, ARM, everything else zero.
CPUState reset_state();

// The undefined-instruction exception (the interpreter reports it; the runner takes it).
void enter_undefined(CPUState& state, std::uint32_t next_address);

RunOutcome run_program(CPUState& state, FlatBus& bus, std::uint64_t max_steps);

// Reads a whole file; empty when missing.
std::vector<std::uint8_t> read_file(const std::string& path);

}  // namespace armv4t::testing
