// One guest slice. A running guest executes translated code until it yields (or one
// interpreted instruction); a halted guest has no code to run, so device time is advanced
// event by event instead, at most one frame per slice, stopping as soon as an interrupt wakes it.
#include <algorithm>

#include "gba/ppu/gba_ppu_timing.h"
#include "overlay/overlay_loader.h"
#include "runner/startup/game_session.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kNoEvent = 0xFFFFFFFFu;
// A whole frame of device time: a halted guest costs at most one loop pass per frame.
constexpr std::uint32_t kHaltedSliceBudget = gba::kCyclesPerFrame;

void run_halted(GameSession& s) {
  gba::GbaBus& bus = *s.bus;
  const gba::GbaPpu& ppu = *s.ppu;
  RunCounters& c = s.counters;
  ++c.halted_slices;
  std::uint32_t budget = kHaltedSliceBudget;
  for (;;) {
    std::uint32_t next = std::min({ppu.cycles_until_next_event(), bus.io.cycles_until_next_timer_event(),
                                   bus.audio.cycles_until_next_sample()});
    if (next == 0 || next == kNoEvent) next = 1;
    const std::uint32_t step = std::min(next, budget);
    runtime_tick(step);
    c.cycles += step;
    c.last_step_cycles += step;
    if (!bus.io.halted || step == budget) return;
    budget -= step;
  }
}

}  // namespace

void run_guest_slice(GameSession& s) {
  s.counters.last_step_cycles = 0;
  overlay_drain_ready();
  if (s.bus->io.halted) {
    run_halted(s);
  } else if (g_force_interp == 1) {
    runtime_force_interp_step();
  } else {
    const std::uint32_t pc = g_cpu.R[15];
    const int thumb = (g_cpu.cpsr & CPSR_T_BIT) != 0 ? 1 : 0;
    if (g_runtime_force_interp_hook != nullptr && g_runtime_force_interp_hook(pc & ~1u, thumb) != 0) {
      runtime_force_interp_step();
    } else {
      runtime_dispatch(pc);
    }
  }
  ++s.counters.steps;
  s.counters.frame = s.ppu->frame_count;
}

}  // namespace gbavantro
