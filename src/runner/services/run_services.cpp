// The services record, the frame-start hook and the unwind request a present hook raises.
#include "runner/services/run_services.h"

#include "runner/debug_modes/dev_records.h"
#include "runner/loop/game_frame_info.h"
#include "runner/startup/game_session.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {

// Defined here because the header only forward-declares WramTrace and FramePhaseRing, and
// unique_ptr needs the complete types to destroy them.
RunServices::RunServices() = default;
RunServices::~RunServices() = default;

void call_frame_callback(GameSession& s) {
  if (s.options.frame_callback == nullptr) return;
  const gba::GbaPpu& ppu = *s.ppu;
  // Lives on this stack frame, so the pointer handed to the callback ends with the call.
  const GameFrameInfo info{ppu.frame_count,
                           ppu.view_width(),
                           ppu.margin_left,
                           ppu.margin_right,
                           ppu.view_height(),
                           ppu.margin_top,
                           ppu.margin_bottom,
                           s.bus->io.regs.data(),
                           s.bus->io.regs.size(),
                           g_runtime_state_epoch};
  s.options.frame_callback(&info);
}

void install_frame_start_hook(GameSession& s) {
  if (s.options.frame_callback == nullptr) return;
  // Captures the session by reference: it must outlive the hook.
  runtime_set_frame_start_hook([&s] { call_frame_callback(s); });
  // The first call comes at once, without waiting for a frame start.
  call_frame_callback(s);
}

void request_unwind() {
  // serve_unwind clears this flag; the count and the depth stay as a record of the request.
  g_runtime_unwind_request = true;
  ++g_runtime_requested_unwinds;
  g_runtime_unwind_request_depth = runtime_call_stack_depth();
}

}  // namespace gbavantro
