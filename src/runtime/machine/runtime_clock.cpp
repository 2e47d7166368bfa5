// The guest cycle clock and the event-stepped device catch-up.
//
// Translated code ticks after every instruction; the tick only counts against an event budget
// (the distance to the nearest device event seen at the last catch-up). When the budget is
// spent, when an I/O register is touched, or when DMA took cycles, the devices are stepped up
// to the clock in one batch, event by event, so every HBlank, line end, timer overflow and serial
// event happens on the cycle it belongs to, the sound samples before it mixed in order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu.h"
#include "platform/stop_flag.h"
#include "runtime/machine/cycle_probe.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/diagnostics/phase_profile.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"
#include "runtime/core/runtime_hooks.h"

uint64_t g_runtime_shadow_cycles = 0;
uint64_t g_runtime_state_epoch = 0;
const char* g_tick_ctx = "gen";

namespace gbavantro::machine {

bool g_in_device_tick = false;
std::uint64_t g_device_frame_ceiling = std::numeric_limits<std::uint64_t>::max();

namespace {

constexpr std::uint32_t kWakeFromHaltCycles = 7;  // HALT exit before the interrupt is taken
constexpr std::uint32_t kServiceTickMask = 0x3FFF;  // the service hook is considered every 16,384 ticks
constexpr std::chrono::nanoseconds kServiceInterval{8'000'000};

// DISPSTAT interrupt enables, the IF bits the display raises and the timed DMA starts.
using gba::io::kDispstatHblankIrq;
using gba::io::kDispstatVblankIrq;
using gba::io::kDispstatVcountIrq;
using gba::io::kIrqHblank;
using gba::io::kIrqVblank;
using gba::io::kIrqVcount;
using gba::io::kDispstatVcountShift;
using gba::io::kDmaTimingHblank;
using gba::io::kDmaTimingVblank;

inline void refresh_budget(gba::GbaBus* bus, gba::GbaPpu* ppu) { g_event_budget = device_horizon(bus, ppu); }

void render_visible_lines(gba::GbaBus* bus, gba::GbaPpu* ppu, const gba::PpuTickResult& r) {
  const std::uint32_t count = r.hblank_count == 0 ? 1 : r.hblank_count;
  const std::uint32_t first = count > r.hblank_line + 1 ? 0 : r.hblank_line + 1 - count;
  gba::GbaIo& io = bus->io;
  for (std::uint32_t line = first; line <= r.hblank_line; ++line) {
    ppu->render_scanline(line, io.read16(gba::io::DISPCNT), io.regs.data(), bus->vram.data(), bus->oam.data(),
                         bus->palette.data());
  }
}

void call_frame_start_hook(const gba::PpuTickResult& r) {
  if (!g_session_execution && r.frame_wrapped && g_frame_start_hook) g_frame_start_hook();
}

std::atomic<bool> g_run_end_requested{false};

// A stop asked of the process (SIGINT, SIGTERM) or of the run (runtime_set_run_end_request) is
// looked at once a frame of device time, also inside one long catch-up: from then on every yield
// check answers yes, so translated frames and bridged stretches return to their caller at once
// whatever mode the guest is in, and the caller ends the run its normal way. Out of line: inlined
// into the catch-up loop, its call cost that loop about two instructions on every device step.
[[gnu::noinline]] void yield_if_stop_asked() {
  if (gbavantro::platform::stop_requested() || g_run_end_requested.load(std::memory_order_relaxed)) {
    g_frame_present_quit = true;
  }
}

// Takes the cycles DMA transfers stole from the processor onto the clock. Inside a catch-up
// they are deferred, so the devices are never stepped recursively.
void absorb_dma_stolen(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  const std::uint32_t stolen = bus->io.dma_stolen_cycles;
  if (stolen == 0) return;
  bus->io.dma_stolen_cycles = 0;
  cyc_probe("dma_steal", stolen);
  g_runtime_cycles += stolen;
  if (g_in_device_tick) {
    g_event_budget -= stolen;
    g_pending_cycles += stolen;
    return;
  }
  catch_up_pending(bus, ppu);
  tick_devices(bus, ppu, stolen);
  refresh_budget(bus, ppu);
}

}  // namespace

namespace {

// The nearest device event, 0 when one is due now. Sample events are none of them: a sample is
// mixed from the sound unit's own state, which only register writes and timer overflows change,
// and both bring the sound up to their cycle first; so the samples a step passes are mixed at its
// start, in order, before the overflow that ends it feeds the FIFOs. The music shadow is the
// exception: it reads guest memory the processor writes, so while armed every sample is an event.
[[gnu::always_inline]] inline std::uint32_t next_device_event(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  const std::uint32_t next = std::min({ppu->cycles_until_next_event(), bus->io.next_timer_event(),
                                       bus->io.cycles_until_next_sio_event()});
  if (bus->audio.shadow_armed == 0) [[likely]] return next;
  return std::min(next, bus->audio.cycles_until_next_sample());
}

std::uint32_t budget_from(std::uint32_t next_event) { return next_event == 0 ? 1 : next_event; }

std::uint32_t cycles_until_frame_wraps(const gba::GbaPpu& ppu) {
  return gba::kCyclesPerFrame - (ppu.line * gba::kCyclesPerLine + ppu.dot * gba::kCyclesPerDot + ppu.cycle_remainder);
}

// The devices stepped event by event over cycles. Each step's horizon is asked once, after the
// previous step and everything it set off; with want_horizon the one after the last step is
// returned, which is what the budget needs next, so the caller need not ask the devices again.
std::uint32_t step_devices(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, bool want_horizon);
// The same with the first step's horizon already measured by the caller (raw, 0 when due now).
std::uint32_t step_devices_from(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, std::uint32_t next_event,
                                bool want_horizon);

// The pending cycles taken onto the devices, and the budget to the event after them.
void catch_up_and_refresh_budget(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  if (g_pending_cycles == 0) {
    refresh_budget(bus, ppu);
    return;
  }
  const auto pending = static_cast<std::uint32_t>(g_pending_cycles);
  g_pending_cycles = 0;
  g_event_budget = budget_from(step_devices(bus, ppu, pending, true));
}

}  // namespace

std::uint32_t device_horizon(gba::GbaBus* bus, gba::GbaPpu* ppu) { return budget_from(next_device_event(bus, ppu)); }

void tick_devices(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles) { step_devices(bus, ppu, cycles, false); }

namespace {

std::uint32_t step_devices(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, bool want_horizon) {
  return step_devices_from(bus, ppu, cycles, cycles != 0 || want_horizon ? next_device_event(bus, ppu) : 0,
                           want_horizon);
}

std::uint32_t step_devices_from(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, std::uint32_t next_event,
                                bool want_horizon) {
  const bool saved_in_tick = g_in_device_tick;
  g_in_device_tick = true;
  ++g_idle_disturb_epoch;
  gba::GbaIo& io = bus->io;
  while (cycles != 0) {
    std::uint32_t step = std::min(cycles, next_event);
    if (step == 0) step = 1;
    // Held at the ceiling: the cycles past it are never stepped (the run ends in that frame).
    if (ppu->frame_count >= g_device_frame_ceiling && step >= cycles_until_frame_wraps(*ppu)) [[unlikely]] break;
    // Sound first: a timer overflow in this step feeds the FIFOs at the sample it belongs to.
    bus->audio.tick(step);
    io.defer_timers(step);
    io.tick_sio(step);
    const auto vcount_compare = static_cast<std::uint16_t>(io.dispstat() >> kDispstatVcountShift);
    const gba::PpuTickResult r = ppu->tick(step, vcount_compare);
    const std::uint16_t dispstat = io.dispstat();

    // Lines are drawn when their HBlank begins, before HBlank DMA can change what they show.
    if (r.hblank_entered && r.hblank_line <= gba::kLastVisibleLine) {
      if (g_phase_prof) {
        const auto start = phase_prof_clock();
        render_visible_lines(bus, ppu, r);
        phase_prof_add_scanline_batch(start);
      } else {
        render_visible_lines(bus, ppu, r);
      }
      io.run_timed_dma(kDmaTimingHblank);
    }
    if (r.vblank_started) {
      ppu->mark_framebuffer_latched();
      ++g_runtime_vblank_starts;
      yield_if_stop_asked();
      io.run_timed_dma(kDmaTimingVblank);
      if (!g_session_execution && g_vblank_input_hook) g_vblank_input_hook();
      call_frame_start_hook(r);
      if (dispstat & kDispstatVblankIrq) {
        io.request_irq(kIrqVblank);
        ++g_runtime_vblank_irqs_raised;
      }
    } else {
      call_frame_start_hook(r);
    }
    if (r.hblank_entered && (dispstat & kDispstatHblankIrq)) io.request_irq(kIrqHblank);
    if (r.vcount_matched && (dispstat & kDispstatVcountIrq)) io.request_irq(kIrqVcount);
    cycles -= step;
    if (cycles != 0 || want_horizon) next_event = next_device_event(bus, ppu);
  }
  g_in_device_tick = saved_in_tick;
  // DMA run by this catch-up charged cycles the next tick must take: no inline count before it.
  if (io.dma_stolen_cycles != 0) g_runtime_tick_plain = false;
  return next_event;
}

}  // namespace

void catch_up_pending(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  if (g_pending_cycles == 0) return;
  const auto pending = static_cast<std::uint32_t>(g_pending_cycles);
  g_pending_cycles = 0;
  tick_devices(bus, ppu, pending);
}

void resync_horizon(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  cyc_probe("resync", 0);
  absorb_dma_stolen(bus, ppu);
  refresh_budget(bus, ppu);
  refresh_tick_plain(bus, ppu);
}

namespace {

[[gnu::noinline]] void maybe_call_host_service() {
  static std::uint32_t service_tick_divider = 0;
  static std::chrono::steady_clock::time_point last_service = std::chrono::steady_clock::now();
  if ((++service_tick_divider & kServiceTickMask) != 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_service < kServiceInterval) return;
  g_host_service_hook();
  last_service = now;
}

[[gnu::noinline]] void wake_from_halt(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  g_runtime_irq_from_halt = 1;
  bus->io.halted = false;
  catch_up_pending(bus, ppu);
  cyc_probe("irq_wake", kWakeFromHaltCycles);
  g_runtime_cycles += kWakeFromHaltCycles;
  tick_devices(bus, ppu, kWakeFromHaltCycles);
  refresh_budget(bus, ppu);
}

inline bool irq_wanted(const gba::GbaBus* bus) {
  return (g_cpu.cpsr & CPSR_I_BIT) == 0 && bus->io.irq_pending();
}

// Session or shadow mode, no machine, the host service hook or an open cycle-probe window.
inline bool tick_is_unusual(const gba::GbaBus* bus, const gba::GbaPpu* ppu) {
  return g_session_execution || g_runtime_shadow_tick != 0 || bus == nullptr || ppu == nullptr || g_cycle_probe_armed ||
         static_cast<bool>(g_host_service_hook);
}

// Inline in runtime_tick, which refreshes it after every tick.
inline void store_tick_plain(const gba::GbaBus* bus, const gba::GbaPpu* ppu) {
  g_runtime_tick_plain = !tick_is_unusual(bus, ppu) && bus->io.dma_stolen_cycles == 0;
}

// After the count: the budget spent, DMA-stolen cycles to take, or an interrupt to enter.
inline bool more_than_counting_due(const gba::GbaBus* bus) {
  return g_event_budget <= 0 || bus->io.dma_stolen_cycles != 0 || irq_wanted(bus) || bus->io.halted;
}

// A halted guest's ticks still catch the devices up at every sample event they reach, as when
// samples bounded the budget: callers step a halted guest by the devices' own next events, which
// they can only measure from devices that are not behind.
inline bool halted_sample_due(const gba::GbaBus* bus) {
  return bus->io.halted && g_pending_cycles >= bus->audio.cycles_until_next_sample();
}

inline void count_cycles(std::uint32_t cycles) {
  g_runtime_cycles += cycles;
  g_event_budget -= cycles;
  g_pending_cycles += cycles;
}

// What a tick does after counting, when anything but counting is due: the catch-up once the
// budget is spent, DMA-stolen cycles, and entering a pending enabled interrupt.
void settle_tick(gba::GbaBus* bus, gba::GbaPpu* ppu);

[[gnu::noinline]] void tick_after_count(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles) {
  if (cycles == 0) return;  // a tick of 0 does nothing at all, not even the interrupt check
  if (g_event_budget <= 0 || halted_sample_due(bus)) catch_up_and_refresh_budget(bus, ppu);
  settle_tick(bus, ppu);
}

// The rest of a tick after its catch-up: DMA-stolen cycles, the wake from halt, the interrupt.
inline void settle_tick(gba::GbaBus* bus, gba::GbaPpu* ppu) {
  if (bus->io.dma_stolen_cycles != 0) absorb_dma_stolen(bus, ppu);

  if (bus->io.halted) {
    // A halted guest wakes on IE AND IF whatever IME and CPSR.I say; it polls IF after that.
    if (!bus->io.halt_wake_due()) return;
    wake_from_halt(bus, ppu);
    if (!irq_wanted(bus)) {
      g_runtime_irq_from_halt = 0;
      return;
    }
  } else if (irq_wanted(bus)) {
    g_runtime_irq_from_halt = 0;
  } else {
    return;
  }
  // The innermost handler has just performed its exception return, and its entry is still on
  // the host stack below this tick: that entry takes the interrupt once its level is off (see
  // runtime_irq), so back-to-back interrupts never pile up host frames the guest has left.
  if (g_irq_nest_depth != 0 && g_irq_iret_depth == g_irq_nest_depth) return;
  // R15 already names the next instruction, so the handler returns there.
  runtime_irq(g_cpu.R[15]);
}

// Ticks outside the plain case: session and shadow modes only count, without a machine the
// clock stands, and the host service hook and the cycle probe come before the count.
[[gnu::noinline]] void tick_unusual(std::uint32_t cycles) {
  if (g_session_execution) {
    g_runtime_cycles += cycles;
    return;
  }
  if (g_runtime_shadow_tick != 0) {
    g_runtime_shadow_cycles += cycles;
    return;
  }
  gba::GbaBus* const bus = g_active_bus;
  gba::GbaPpu* const ppu = g_active_ppu;
  if (bus == nullptr || ppu == nullptr || cycles == 0) return;
  if (g_host_service_hook) maybe_call_host_service();
  cyc_probe("tick", cycles);
  count_cycles(cycles);
  tick_after_count(bus, ppu, cycles);
}

}  // namespace

void refresh_tick_plain(gba::GbaBus* bus, gba::GbaPpu* ppu) { store_tick_plain(bus, ppu); }

// runtime_tick(cycles) for a halted guest, without asking the devices again what the caller just
// asked them. next_event stands for the first horizon of the catch-up only while neither a serial
// port nor the music shadow adds events of its own (so the two measures agree).
std::uint32_t halted_tick(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, std::uint32_t next_event) {
  if (bus != g_active_bus || ppu != g_active_ppu || tick_is_unusual(bus, ppu) || !bus->io.halted) [[unlikely]] {
    runtime_tick(cycles);
    return kHorizonUnknown;
  }
  count_cycles(cycles);
  std::uint32_t horizon = kHorizonUnknown;
  if (g_event_budget <= 0 || halted_sample_due(bus)) {
    const auto own_events = [bus] {
      return bus->io.cycles_until_next_sio_event() != kHorizonUnknown || bus->audio.shadow_armed != 0;
    };
    const auto pending = static_cast<std::uint32_t>(g_pending_cycles);
    g_pending_cycles = 0;
    horizon = step_devices_from(bus, ppu, pending, own_events() ? next_device_event(bus, ppu) : next_event, true);
    g_event_budget = budget_from(horizon);
    if (own_events() || bus->io.dma_stolen_cycles != 0) horizon = kHorizonUnknown;
  }
  settle_tick(bus, ppu);
  store_tick_plain(g_active_bus, g_active_ppu);
  return horizon;
}

}  // namespace gbavantro::machine

using namespace gbavantro::machine;

extern "C" {

// Runs after every guest instruction: the common case counts the cycles and finds nothing else
// due, without a stack frame. Every condition is read where it lives, since tests, the sidecar
// and the debug server change them directly.
void runtime_tick(uint32_t cycles) {
  gba::GbaBus* const bus = g_active_bus;
  gba::GbaPpu* const ppu = g_active_ppu;
  if (tick_is_unusual(bus, ppu)) [[unlikely]] {
    tick_unusual(cycles);
    refresh_tick_plain(g_active_bus, g_active_ppu);
    return;
  }
  count_cycles(cycles);
  if (more_than_counting_due(bus)) [[unlikely]] {
    tick_after_count(bus, ppu, cycles);
    // A hook inside the catch-up may have replaced the machine.
    store_tick_plain(g_active_bus, g_active_ppu);
    return;
  }
  store_tick_plain(bus, ppu);
}

void runtime_resync_horizon(void) {
  if (g_session_execution || g_runtime_shadow_tick != 0) return;
  if (g_active_bus == nullptr || g_active_ppu == nullptr) return;
  resync_horizon(g_active_bus, g_active_ppu);
}

void runtime_discard_device_lag(void) {
  // The devices just came out of a state: they stand exactly where its payloads put them. The
  // cycles the replaced devices still lagged behind the clock (and DMA's charge not yet taken)
  // belong to the timeline that was left; applied now they would run the loaded devices ahead
  // of the loaded CPU. A budget of 0 makes the next tick measure the horizon afresh.
  g_pending_cycles = 0;
  g_event_budget = 0;
  if (g_active_bus != nullptr) g_active_bus->io.dma_stolen_cycles = 0;
  gbavantro::forget_read_pages();  // the state may bring another mapper or save setting
}

void runtime_set_device_frame_ceiling(uint64_t last_frame) { g_device_frame_ceiling = last_frame; }

void runtime_set_run_end_request(bool on) { g_run_end_requested.store(on, std::memory_order_relaxed); }

void runtime_mmio_catch_up(void) {
  if (g_session_execution || g_runtime_shadow_tick != 0) return;
  if (g_active_bus == nullptr || g_active_ppu == nullptr) return;
  // The budget already counts down to the same device event.
  catch_up_pending(g_active_bus, g_active_ppu);
}

}  // extern "C"
