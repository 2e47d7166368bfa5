/*
 * Decides, before each guest instruction in session mode, whether translated code runs on or hands
 * control back to its caller. A begin call arms either a single instruction or a slice bounded by
 * a cycle deadline; the yield check then lets instructions through, takes interrupts between them
 * and suspends the dispatch once the step is used up. The flags below carry that state from check
 * to check, so a begin call has to precede each step. Timing state can also be captured and
 * restored here.
 */
#include "runtime/session/execution_session.h"

#include "gba/bus/gba_bus.h"
#include "runtime/machine/idle_elision.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/session/multiplayer_slice.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kBiosLast = 0x3FFF;

bool g_session_instruction_started = false;
bool g_session_slice = false;
bool g_session_slice_stopped = false;
// An absolute value of g_runtime_cycles, not a length.
std::uint64_t g_session_slice_deadline = 0;

// Interrupts are taken only here, at step boundaries: true when entering one suspended dispatch
// (the handler then runs as later steps).
bool enter_pending_interrupt(gba::GbaBus& bus) {
  if (!bus.io.irq_pending() || (g_cpu.cpsr & CPSR_I_BIT) != 0) return false;
  runtime_irq(g_cpu.R[15]);
  // With a resumable context runtime_irq suspends the dispatch; without one the handler has
  // already run nested inside the call, and the step goes on.
  return runtime_dispatch_suspended();
}

// BIOS reads from outside the BIOS see the last BIOS instruction fetched.
void latch_bios_fetch(gba::GbaBus* bus) {
  const std::uint32_t pc = g_cpu.R[15];
  // should_yield_slow hands over to the session check before reaching its own latch update, so
  // session mode has to do it here.
  if (bus != nullptr && pc <= kBiosLast) bus->bios_latch = bus->prefetch_word(pc, (g_cpu.cpsr & CPSR_T_BIT) != 0);
}

// The step's first instruction runs whatever it is.
bool begin_step(gba::GbaBus* bus, bool last) {
  // Comes before the started flag is set, so entering an interrupt does not use up the step's
  // instruction.
  if (bus != nullptr && enter_pending_interrupt(*bus)) return true;
  g_session_instruction_started = true;
  if (last) g_session_slice_stopped = true;
  latch_bios_fetch(bus);
  return false;
}

}  // namespace

void runtime_session_execution(bool on) {
  g_session_instruction_started = false;
  g_session_slice = false;
  machine::g_session_execution = on;
}

void runtime_session_begin_instruction() {
  g_session_instruction_started = false;
  g_session_slice = false;
}

void runtime_session_begin_slice(std::uint64_t deadline) {
  g_session_instruction_started = false;
  g_session_slice_stopped = false;
  g_session_slice = true;
  g_session_slice_deadline = deadline;
}

void runtime_session_ram_dispatch_boundary(std::uint32_t pc) {
  if (!machine::g_session_execution) return;
  if (g_session_instruction_started) {
    // The throw drops the host frames, so R15 must already name where the next step resumes.
    g_cpu.R[15] = pc;
    throw RuntimeDispatchYield{};
  }
  // Nothing has run yet: the step shrinks to one instruction, and the next check takes the
  // single-instruction path.
  g_session_slice = false;
}

void runtime_session_tick_devices(std::uint32_t cycles) {
  if (machine::g_active_bus == nullptr || machine::g_active_ppu == nullptr) return;
  machine::tick_devices(machine::g_active_bus, machine::g_active_ppu, cycles);
}

bool runtime_session_should_yield() {
  if (runtime_dispatch_suspended()) return true;
  gba::GbaBus* const bus = machine::g_active_bus;
  if (!g_session_slice) {
    if (g_session_instruction_started) return runtime_suspend_dispatch();
    return begin_step(bus, true);
  }
  if (bus == nullptr) {
    if (g_session_instruction_started) return runtime_suspend_dispatch();
    g_session_instruction_started = true;
    g_session_slice_stopped = true;
    return false;
  }
  if (!multiplayer_slice_safe(*bus, g_cpu)) {
    // Ends the slice before this instruction, or runs it alone when the slice starts with it.
    if (g_session_instruction_started) return runtime_suspend_dispatch();
    return begin_step(bus, true);
  }
  // The deadline is tested only between instructions and never before the first: with a deadline
  // of 1000, a check at 996 lets one more run, and the next check, at 1003, suspends.
  if (g_session_instruction_started &&
      (g_session_slice_stopped || g_runtime_cycles >= g_session_slice_deadline)) {
    return runtime_suspend_dispatch();
  }
  return begin_step(bus, false);
}

void runtime_capture_timing_context(RuntimeTimingContext& ctx) {
  ctx.runtime_cycles = g_runtime_cycles;
  ctx.vblank_starts = g_runtime_vblank_starts;
  ctx.yielded_vblank_start = g_runtime_yielded_vblank_start;
  ctx.pending_cycles = machine::g_pending_cycles;
  ctx.event_budget = static_cast<std::uint64_t>(machine::g_event_budget);
}

void runtime_restore_timing_context(const RuntimeTimingContext& ctx) {
  g_runtime_cycles = ctx.runtime_cycles;
  g_runtime_vblank_starts = ctx.vblank_starts;
  g_runtime_yielded_vblank_start = ctx.yielded_vblank_start;
  machine::g_pending_cycles = ctx.pending_cycles;
  // The budget is signed; the cast back undoes the one made at capture, so a negative budget
  // survives.
  machine::g_event_budget = static_cast<std::int64_t>(ctx.event_budget);
  // Idle-loop snapshots and the last I/O read belong to the timeline just left.
  idle_elision_forget_sites();
  ++g_idle_disturb_epoch;
  ++g_runtime_state_epoch;
  machine::g_last_mmio_read = machine::LastMmioRead{};
  g_vcount_spin_progress = 0;
}

}  // namespace gbavantro
