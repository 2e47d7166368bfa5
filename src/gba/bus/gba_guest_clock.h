// The guest cycle clock and program counter belong to the runtime, which sits above the
// hardware model. The runtime hands them down here once, so the register file can stamp its
// capture records and warnings without depending on the runtime's library.
#pragma once

#include <cstdint>

namespace gba {

using GuestPcSource = std::uint32_t (*)();

// Either argument may be null; the stamps then read 0.
void set_guest_clock_source(const std::uint64_t* cycles, GuestPcSource current_pc);
std::uint64_t guest_clock_cycles();
std::uint32_t guest_clock_pc();

}  // namespace gba
