// The cycle probe window, read from the environment at the first probe.
#include "runtime/machine/cycle_probe.h"

#include <cstdio>
#include <cstdlib>

#include "platform/env_switch.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::machine {

// Prints a stderr line for each probe whose clock falls inside a configured window. The flag
// starts true so that the first probe reaches the slow path, which loads the window and clears the
// flag if the upper end is zero.
bool g_cycle_probe_armed = true;

namespace {

struct ProbeWindow {
  bool read = false;
  long long lo = -1;
  long long hi = 0;
};
ProbeWindow g_probe;

}  // namespace

[[gnu::noinline, gnu::cold]] void cycle_probe_slow(const char* name, std::uint32_t cycles) {
  if (!g_probe.read) {
    // Plain values parsed with atoll; unset reads as 0.
    const auto lo = env::value("GBAVANTRO_CYC_LO");
    const auto hi = env::value("GBAVANTRO_CYC_HI");
    g_probe.lo = lo ? std::atoll(lo->c_str()) : 0;
    g_probe.hi = hi ? std::atoll(hi->c_str()) : 0;
    g_cycle_probe_armed = g_probe.hi != 0;
    g_probe.read = true;
  }
  const long long clock = static_cast<long long>(g_runtime_cycles);
  // The zero test still matters for the first call, which carries on after loading the window.
  // Both ends are inclusive and only the starting clock counts: with 100 to 200, a step from 200
  // prints and one from 99 does not.
  if (g_probe.hi == 0 || clock < g_probe.lo || clock > g_probe.hi) return;
  std::fprintf(stderr, "[cycprobe] %-12s [%s] +%u  clk=%llu->%llu  pc=%08x cpsr=%08x\n", name, g_tick_ctx, cycles,
               static_cast<unsigned long long>(g_runtime_cycles),
               static_cast<unsigned long long>(g_runtime_cycles + cycles), g_cpu.R[15], g_cpu.cpsr);
}

}  // namespace gbavantro::machine
