// One guest slice. A running guest executes translated code until it yields (or one
// interpreted instruction); a halted guest has no code to run, so device time is advanced
// event by event instead, at most one frame per slice, stopping as soon as an interrupt wakes it.
#include <algorithm>

#include "gba/ppu/gba_ppu_timing.h"
#include "overlay/loader/overlay_loader.h"
#include "runner/startup/game_session.h"
#include "runner/startup/run_end.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/machine_clock.h"

namespace gbavantro {
namespace {

// A batch of forced-interpreter slices hands control back to the loop at least this often.
constexpr std::uint64_t kInterpBatchLimit = 4096;

struct BatchMarks {
  std::uint64_t frame;
  std::uint64_t yielded_vblank;
};

constexpr std::uint32_t kNoEvent = 0xFFFFFFFFu;
// A whole frame of device time: a halted guest costs at most one loop pass per frame.
constexpr std::uint32_t kHaltedSliceBudget = gba::kCyclesPerFrame;

// How far a halted guest goes before its wake is checked again. Only a display event or a timer
// overflow (which also clocks the FIFOs and starts their DMA) can raise an interrupt, so only they
// end a step; sample events raise none and stay inside the catch-up the step's tick runs, which
// still stops at each of them. While a serial transfer runs its end may raise one in between, so
// the wake is then checked at every sample event as well, as before.
std::uint32_t next_halted_step(const gba::GbaBus& bus, const gba::GbaPpu& ppu) {
  std::uint32_t next = std::min(ppu.cycles_until_next_event(), bus.io.cycles_until_next_timer_event());
  if (bus.io.cycles_until_next_sio_event() != kNoEvent) next = std::min(next, bus.audio.cycles_until_next_sample());
  return next;
}

// Out of line: inlined, its registers would be saved and restored on every slice.
[[gnu::noinline]] void run_halted(GameSession& s) {
  gba::GbaBus& bus = *s.bus;
  gba::GbaPpu& ppu = *s.ppu;
  RunCounters& c = s.counters;
  ++c.halted_slices;
  std::uint32_t budget = kHaltedSliceBudget;
  // Each step's tick measures the next step's distance as it catches the devices up.
  std::uint32_t next = next_halted_step(bus, ppu);
  for (;;) {
    const std::uint32_t step = std::min(next == 0 || next == kNoEvent ? 1 : next, budget);
    const std::uint32_t horizon = machine::halted_tick(&bus, &ppu, step, next);
    c.cycles += step;
    if (!bus.io.halted || step == budget) return;
    budget -= step;
    next = horizon != machine::kHorizonUnknown ? horizon : next_halted_step(bus, ppu);
  }
}

}  // namespace

void run_guest_slice(GameSession& s) {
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

namespace {

// Whether the loop's work between slices would be a no-op after the slice just run, so the next
// forced-interpreter slice may follow at once: no new frame (input replay, traces, sidecar and
// battery flush act on a new frame only), no VBlank yield (a frame-limit point), no halt (the
// next slice would fast-forward), no unwind to serve and no reason to end the run.
bool batch_may_continue(const GameSession& s, const BatchMarks& start) {
  if (g_force_interp != 1 || s.bus->io.halted) return false;
  if (s.ppu->frame_count != start.frame || g_runtime_yielded_vblank_start != start.yielded_vblank) return false;
  return !g_runtime_unwind_request && !run_must_end(s);
}

}  // namespace

std::uint64_t run_guest_slices(GameSession& s, std::uint64_t max_slices) {
  const BatchMarks start{s.ppu->frame_count, g_runtime_yielded_vblank_start};
  const std::uint64_t limit = std::min<std::uint64_t>(max_slices, kInterpBatchLimit);
  std::uint64_t done = 0;
  do {
    run_guest_slice(s);
    ++done;
  } while (done < limit && batch_may_continue(s, start));
  return done;
}

}  // namespace gbavantro
