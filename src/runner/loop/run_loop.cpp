// Window and headless runs: set-up, the main loop with its end conditions, then shutdown.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "debug/snapshot/mod_state.h"
#include "debug/snapshot/snapshot.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/audio_addons/mod_audio.h"
#include "gba/widescreen/ws_sidecar.h"
#include "overlay/loader/overlay_loader.h"
#include "platform/env_switch.h"
#include "runner/loop/frame_limit.h"
#include "runner/debug_modes/dev_records.h"
#include "runner/startup/game_session.h"
#include "runner/debug_modes/input_trace.h"
#include "runner/startup/remembered_images.h"
#include "runner/startup/run_end.h"
#include "runner/services/slot_states.h"
#include "runner/startup/stop_signals.h"
#include "runner/window/window_run.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// The headless frame-present hook: the guest presents in place (no unwind) on every frame but
// the last, so the loop only regains control when the limit is reached or a stop was asked for.
// Reaching the limit sets the quit flag: the hook decides where the run ends, not the loop.
bool stop_at_frame_limit(GameSession& s) {
  flush_battery_save_if_due(s);
  remember_images_if_due(s);
  wram_trace_pass_if_new_frame(s);
  const std::uint64_t ran = s.ppu->frame_count - s.start_frame;  // unsigned on purpose
  if (frame_limit_reached(s.args.frames, ran)) s.quit = true;
  return s.quit || stop_requested();
}

// What a slice did that decides whether a headless frame limit may end the run after it.
struct SliceMarks {
  std::uint64_t halted_slices;
  std::uint64_t yielded_vblank;
};

SliceMarks slice_marks(const GameSession& s) { return {s.counters.halted_slices, g_runtime_yielded_vblank_start}; }

// A headless frame limit ends the run only at a point every backend reaches the same way, never
// at the bare moment the frame counter wraps: translated code hands control back only at yields,
// while an interpreted slice is one instruction, so a bare count check would stop the two at
// different guest points. The points that qualify:
// - a halted slice: no guest code ran, and halted slices are the same in every backend;
// - without a present hook, a slice the VBlank yield ended (it unwinds translated code and
//   returns an interpreted step unexecuted at the same check);
// - with the headless present hook, the hook's own decision at that yield, which reaches the
//   loop as the quit flag; its other VBlank yields let the guest go on, so they end nothing.
bool at_limit_point(const GameSession& s, const SliceMarks& before, bool present_hook) {
  if (s.counters.halted_slices != before.halted_slices) return true;
  return !present_hook && g_runtime_yielded_vblank_start != before.yielded_vblank;
}

// Once per new frame: the active sidecar fills its cache around the camera (only worth it with
// margins to fill); the passive one copies what the game's buffers hold.
void sidecar_pass(GameSession& s) {
  if (!ws_sidecar_enabled() || s.counters.frame == s.sidecar_frame) return;
  s.sidecar_frame = s.counters.frame;
  if (!ws_sidecar_active_mode()) {
    ws_sidecar_sync_frame();
  } else if (g_ws_view_width > gba::kScreenWidth) {
    ws_sidecar_active_fill();
  }
}

void main_loop(GameSession& s, bool present_hook) {
  if (s.step_limit == 0) return;
  std::uint64_t slices = 0;
  for (;;) {
    if (run_must_end(s)) return;
    if (s.window_run != nullptr && !window_wait_while_paused(s)) return;
    const SliceMarks before = slice_marks(s);
    // A window or an input replay acts between any two slices: one slice at a time there.
    const bool batched = s.window_run == nullptr && !s.services.replay.active;
    slices += batched ? run_guest_slices(s, s.step_limit - slices) : (run_guest_slice(s), 1);
    serve_unwind(s);  // the frames are gone: a deferred load or a pause acts now
    apply_input_replay(s);
    wram_trace_pass_if_new_frame(s);
    sidecar_pass(s);
    if (s.window_run != nullptr) window_after_slice(s);
    flush_battery_save_if_due(s);
    remember_images_if_due(s);
    if (!s.args.window && at_limit_point(s, before, present_hook) &&
        frame_limit_reached(s.args.frames, s.counters.frame - s.start_frame)) {
      return;
    }
    if (slices == s.step_limit) return;
  }
}

}  // namespace

debug::SnapshotContext snapshot_context(GameSession& s) {
  debug::SnapshotContext context;
  context.bus = s.bus.get();
  context.ppu = s.ppu.get();
  context.rom_sha1_hex = s.rom_sha1.c_str();
  context.meta_steps = &s.counters.steps;
  context.meta_cycles = &s.counters.cycles;
  context.meta_frame = &s.counters.frame;
  context.mod_registry = &debug::global_mod_state_registry();
  context.settle_devices = runtime_mmio_catch_up;
  context.discard_device_lag = runtime_discard_device_lag;
  return context;
}

void after_state_restored(GameSession& s) {
  g_runtime_cycles = 0;
  runtime_fp_reset();
  ++g_runtime_state_epoch;
  s.counters.frame = s.ppu->frame_count;
  if (g_call_return_floor == 0) runtime_call_stack_restore(nullptr, 0);
}

bool load_state_file(GameSession& s, const std::string& path, std::string* error) {
  if (!debug::load_state(path.c_str(), snapshot_context(s), error)) return false;
  after_state_restored(s);
  s.last_presented_frame = s.counters.frame - 1;  // the restored frame is presented again
  gba_mod_audio_on_savestate_load();
  return true;
}

int run_frames_mode(GameSession& s) {
  Args& args = s.args;
  s.dump_series = FrameDumpSeries::from_environment();
  WindowRun window;  // lives until shutdown has closed the window
  // A stop that came during start-up ends the run at once: no window is opened only to close.
  // One that comes while the window opens leaves the opening half done, and the run ends as a
  // headless one does.
  if (stop_requested()) args.window = false;
  if (args.window) {
    if (open_window_run(s, window)) {
      s.window_run = &window;
    } else if (stop_requested()) {
      args.window = false;
    } else {
      overlay_loader_shutdown();
      runtime_shutdown();
      return 1;
    }
  }
  if (!load_assist_script(s, window.script) || !start_input_replay(s)) {
    if (args.window) close_window_run(s);
    runtime_shutdown();
    return 1;
  }

  const bool replay_requested = env::value("GBAVANTRO_INPUT_REPLAY").value_or("").size() > 0;
  // The sidecar needs the loop to see every frame.
  const bool in_place =
      env::is_on("GBAVANTRO_PRESENT_IN_PLACE", env::Rule::kOnUnlessLeadingZero) && !ws_sidecar_enabled();
  const bool headless_hook = !args.window && args.frames >= 0 && !replay_requested && in_place;
  if (headless_hook) {
    std::fprintf(stderr,
                 "[gbavantro:runtime] headless present-in-place ON (unwind at final frame only; "
                 "GBAVANTRO_PRESENT_IN_PLACE=0 to disable)\n");
  }
  s.step_limit = args.has_steps ? static_cast<std::uint64_t>(std::max(args.steps, 0)) : kNoStepLimit;

  s.counters.frame = s.ppu->frame_count;
  s.last_presented_frame = s.counters.frame;
  if (!args.load_state.empty()) {
    std::string error;
    if (!load_state_file(s, args.load_state, &error)) {
      std::fprintf(stderr, "[gbavantro:runtime] --load-state \"%s\" failed: %s\n", args.load_state.c_str(),
                   error.c_str());
      overlay_loader_shutdown();
      runtime_shutdown();
      return 1;
    }
    std::printf("savestate_loaded path=\"%s\" pc=0x%08x frame=%" PRIu64 "\n", args.load_state.c_str(), g_cpu.R[15],
                s.counters.frame);
    std::fflush(stdout);
  } else {
    try_suspend_resume(s);
  }
  // Opened only now: a refused run must not have truncated an earlier recording.
  if (!start_input_recording(s)) {
    if (args.window) close_window_run(s);
    overlay_loader_shutdown();
    runtime_shutdown();
    return 1;
  }
  start_dev_records(s);
  start_rewind(s);
  install_frame_start_hook(s);
  apply_input_replay(s);
  s.start_frame = s.counters.frame;
  s.sidecar_frame = s.counters.frame;
  s.battery->start(s.start_frame);

  StopSignals signals;  // SIGINT and SIGTERM end the run through the shutdown below
  if (args.window) start_window_loop(s, in_place);
  RunEndWatch end_watch(s);
  if (headless_hook) runtime_set_frame_present_hook([&s] { return stop_at_frame_limit(s); });
  main_loop(s, headless_hook);
  const int code = shut_down(s);
  s.window_run = nullptr;
  return code;
}

}  // namespace gbavantro
