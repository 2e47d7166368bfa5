// Test-only stand-ins for the machine runtime that emitted code calls (clock, bus, SWI, idle
// loops) and for the run-time healing fallbacks that dispatch reaches. They record what the
// code asked for, so a test can compare it with the reference interpreter. The runtime core's
// own CPU-mode, flag, dispatch and call-return functions are the real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "armv4t/codegen/support/guest_memory.h"

namespace gbavantro::testing {

// Thrown by runtime_unimplemented_op, which never returns.
struct CodegenStop {
  std::string op;
  std::uint32_t pc;
};

struct MachineRecord {
  GuestMemory memory;
  std::uint64_t ticks = 0;
  std::uint32_t tick_calls = 0;
  std::vector<std::uint32_t> dispatch_misses;  // targets as handed to the miss path
  std::vector<std::uint32_t> swis;
  std::vector<std::uint32_t> undefined;  // addresses handed to the undefined-instruction entry
  std::vector<std::uint32_t> idle_backedges;
  std::uint32_t yield_at_pc = 0xFFFFFFFFu;  // runtime_should_yield is true while R15 holds it

  void reset();
};

MachineRecord& machine_record();

}  // namespace gbavantro::testing
