// Idle-loop elision: counters and controls beside the runtime_idle_backedge entry point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gbavantro {

struct IdleElisionStats {
  std::uint64_t skip_ops = 0;        // skips performed
  std::uint64_t skipped_iters = 0;   // loop iterations skipped in total
  std::uint64_t skipped_cycles = 0;  // cycles skipped in total
  std::size_t sites = 0;             // loop heads seen
};

IdleElisionStats idle_elision_stats();
// Number of skips made under the VCOUNT rule; the hang watchdog counts a change as progress.
extern std::uint64_t g_vcount_spin_progress;

// The switch is read from GBAVANTRO_IDLE_ELISION at start-up; tools and benchmarks that compare
// both settings in one process flip it here.
void idle_elision_set_enabled(bool on);
bool idle_elision_enabled();
// Forgets every loop head, so no snapshot taken before a state change can match afterwards.
void idle_elision_forget_sites();

}  // namespace gbavantro
