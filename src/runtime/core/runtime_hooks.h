// The game runner's part in the frame cycle: four process-wide hooks the runtime calls, and
// their setters, and what a restore of a saved state tells the clock. The hooks run on the
// thread that runs guest code.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/core/runtime_arm.h"

// Asked at the first yield check after a VBlank start; true stops the run.
extern std::function<bool()> g_frame_present_hook;
// Called from the cycle tick during long guest runs (about every 8 ms of host time).
extern std::function<void()> g_host_service_hook;
// Called by the device catch-up when line 227 ends and line 0 begins.
extern std::function<void()> g_frame_start_hook;
// Called by the device catch-up at each VBlank start, after the latch and VBlank DMA.
extern std::function<void()> g_vblank_input_hook;

// Asks the running guest, from any thread, to hand control back for good: the device catch-up
// sees it at the next VBlank start, and every yield check answers yes from then on. The caller
// withdraws it (false) before it runs guest code again.
extern "C" void runtime_set_run_end_request(bool on);

// Device time never passes the end of frame last_frame (the picture processor's frame counter
// never goes beyond it): a headless frame limit then ends its run within its last frame whatever
// the guest does, also where one DMA transfer covers the frame's end with no instruction (and so
// no yield check) in between. The cycles past the ceiling are dropped, not stepped. UINT64_MAX
// removes it.
extern "C" void runtime_set_device_frame_ceiling(uint64_t last_frame);

// Installs the present hook (an empty function removes it) and clears a pending quit.
void runtime_set_frame_present_hook(std::function<bool()> hook);
// What the run loop wants at a frame boundary the VBlank yield cannot act on.
enum class FrameBoundary {
  kGoOn,      // nothing: the guest goes on where it is
  kEndFrame,  // the frame ends here: the guest hands control back to the loop, which runs it on
  kEndRun,    // the run ends here, as the present hook's true ends it
};
// Asked once per VBlank start at which the VBlank yield cannot act (an interrupt handler or an
// exception mode the guest may never leave). Ending the frame there unwinds every interrupt
// handler still running (they are abandoned, as a handler that never returns is): the loop's
// caller clears g_runtime_unwind_request before it runs guest code again. Null removes it.
void runtime_set_frame_boundary_check(FrameBoundary (*check)());
// Called after every dispatch of an interrupt handler that has not returned yet, where a slice of
// the run loop would end had the guest not been inside a handler (translated code yielded, an
// interpreted step ran); the hook may wait there, or raise the quit or an unwind. Null removes it.
void runtime_set_handler_slice_hook(void (*hook)());
void runtime_set_host_service_hook(std::function<void()> hook);
void runtime_set_frame_start_hook(std::function<void()> hook);
void runtime_set_vblank_input_hook(std::function<void()> hook);

// g_runtime_yielded_vblank_start (runtime_fast.h): the VBlank count the VBlank yield last acted
// on; execution sessions save and restore it.

// Call-return depth at which presenting in place is refused and the frames unwind instead.
std::uint32_t present_in_place_call_depth_limit();

// After a saved state replaced the machine: forgets the cycles the devices lagged behind the
// clock, DMA's charge not yet taken and the event budget, so the loaded devices stand where the
// state put them and the next tick measures the horizon afresh.
extern "C" void runtime_discard_device_lag(void);
