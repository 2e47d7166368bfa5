// The cycle probe: GBAVANTRO_CYC_LO/HI name a window of the guest clock in which every tick, DMA
// steal, horizon resync and wake from halt is printed with the processor state.
#pragma once

#include <cstdint>

namespace gbavantro::machine {

// Set until the window is read and afterwards only while it is open (hi non-zero), so the tick's
// common path tests one byte.
extern bool g_cycle_probe_armed;

void cycle_probe_slow(const char* name, std::uint32_t cycles);

inline void cyc_probe(const char* name, std::uint32_t cycles) {
  if (__builtin_expect(g_cycle_probe_armed, 0)) cycle_probe_slow(name, cycles);
}

}  // namespace gbavantro::machine
