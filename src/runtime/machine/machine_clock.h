// State shared by the machine-coupled runtime's files: the published machine, the event budget
// and the cycles the devices still lag behind the clock. Not part of the translated-code contract.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

// The run loop's frame-boundary check (runtime_set_frame_boundary_check); null while none.
extern FrameBoundary (*g_frame_boundary_check)();

namespace gba {
class GbaBus;
class GbaPpu;
}  // namespace gba

namespace gbavantro::machine {

extern gba::GbaBus* g_active_bus;
extern gba::GbaPpu* g_active_ppu;

// Cycles left before the devices must be caught up; due at 0 or below.
inline std::int64_t& g_event_budget = g_runtime_event_budget;
// Cycles on the clock that the devices have not seen yet.
inline std::uint64_t& g_pending_cycles = g_runtime_pending_cycles;
// A catch-up is running further up the stack.
extern bool g_in_device_tick;
// Instruction-stepping session mode: ticks only count, the caller steps the devices.
inline bool& g_session_execution = g_runtime_session_execution;

// Whether a tick may be settled by the inline count of translated code: recomputed after every
// out-of-line tick and horizon refresh, cleared wherever an unusual condition can begin.
void refresh_tick_plain(gba::GbaBus* bus, gba::GbaPpu* ppu);

// Steps every device by exactly `cycles`, event by event.
void tick_devices(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles);
// Applies the pending cycles to the devices now (no budget change).
void catch_up_pending(gba::GbaBus* bus, gba::GbaPpu* ppu);
// Takes DMA-stolen cycles onto the clock and refreshes the event budget; the guarded body of
// runtime_resync_horizon.
void resync_horizon(gba::GbaBus* bus, gba::GbaPpu* ppu);
// Cycles to the nearest device event, at least 1.
std::uint32_t device_horizon(gba::GbaBus* bus, gba::GbaPpu* ppu);

// What halted_tick returns when it cannot tell the next step of a halted guest.
inline constexpr std::uint32_t kHorizonUnknown = 0xFFFFFFFF;
// runtime_tick(cycles) for a halted guest, given next_event, the distance the caller just measured
// to the devices' next display, timer or serial-transfer event (samples too while a transfer runs).
// Returns that distance measured anew after the tick, or kHorizonUnknown when the caller must ask.
std::uint32_t halted_tick(gba::GbaBus* bus, gba::GbaPpu* ppu, std::uint32_t cycles, std::uint32_t next_event);

// The last frame device time may reach (runtime_set_device_frame_ceiling); no ceiling by default.
extern std::uint64_t g_device_frame_ceiling;

// The VBlank start the frame-boundary check last saw.
extern std::uint64_t g_boundary_checked_vblank;
// Asks the run loop's check and raises what it answers; the out-of-line half of the step below.
bool ask_frame_boundary();

// The frame-boundary step of the yield check: once per VBlank start the VBlank yield cannot act
// on, asks the run loop's check (runtime_set_frame_boundary_check) and raises what it answers.
// True when the loop takes over now (a run or frame that ends here). Inline: inside a long
// handler every yield check after a VBlank start comes here, an interpreted one per instruction.
inline bool frame_boundary_takes_over() {
  if (g_frame_boundary_check == nullptr || g_runtime_vblank_starts == g_runtime_yielded_vblank_start ||
      g_runtime_vblank_starts == g_boundary_checked_vblank) {
    return false;
  }
  return ask_frame_boundary();
}

// Whether the guest must hand control back to the run loop at once: a run that ends (quit, guest
// fault) or a frame that must unwind.
inline bool loop_takes_over() { return g_frame_present_quit || g_runtime_unwind_request || runtime_guest_fault_pending(); }

// Lets device time pass, up to one frame of it, while the guest is halted inside an interrupt
// handler (see halted_handler.cpp).
void wait_halted_in_handler();

// The last I/O read, for the VCOUNT rule of idle-loop elision.
struct LastMmioRead {
  std::uint32_t address = 0;
  std::uint32_t width = 0;  // 0: none
  std::uint32_t pc = 0;
};
extern LastMmioRead g_last_mmio_read;

}  // namespace gbavantro::machine

namespace gbavantro::fast_state {
// The constant true the fast paths' flag pointers aim at while no machine is published.
const bool* shut_gate();
// The never-null observer slot the inline writes read while no machine is published.
const void* shut_observer();
}  // namespace gbavantro::fast_state
