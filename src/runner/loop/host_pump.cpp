// The host pump: one HostInput from the window turned into actions on the machine and on the
// run's own state, in a fixed order. Headless runs have no window and the pump does nothing.
#include <cinttypes>
#include <cstdio>

#include "runner/startup/game_session.h"
#include "runner/debug_modes/input_trace.h"
#include "runner/config/pump_rules.h"
#include "runner/services/run_services.h"
#include "runner/services/slot_states.h"
#include "runner/window/window_run.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

// Plays the events due at this pump count into this pump's input.
void play_assist_script(WindowRun& w, HostInput& in) {
  ++w.pump_count;
  while (w.next_script_event < w.script.size() && w.script[w.next_script_event].frame <= w.pump_count) {
    const AssistScriptEvent& e = w.script[w.next_script_event++];
    switch (e.type) {
      case AssistAction::kFastOn: w.script_fast = true; break;
      case AssistAction::kFastOff: w.script_fast = false; break;
      case AssistAction::kSave: in.save_slot = e.slot; break;
      case AssistAction::kLoad: in.load_slot = e.slot; break;
      case AssistAction::kRewind: in.rewind = true; break;
    }
    std::printf("assist_script_event pump=%" PRIu64 " action=%s\n", e.frame, e.text.c_str());
    std::fflush(stdout);
  }
}

void apply_solar(HostInput& in, bool has_provider) {
  if (in.solar_live) {
    g_solar_override_step = kSolarOverrideOff;
    std::printf("solar_override=off (%s)\n", has_provider ? "game provider resumes" : "no provider, sensor dark");
    std::fflush(stdout);
    return;
  }
  const int next = next_solar_step(g_solar_override_step, in.solar_brighter, in.solar_dimmer);
  if (in.solar_brighter == in.solar_dimmer) return;
  g_solar_override_step = next;
  std::printf("solar_level=%d/9 brightness=%u (override; SolarLive releases)\n", next + 1, kSolarSteps[next]);
  std::fflush(stdout);
}

void apply_window_hotkeys(GameSession& s, WindowRun& w, const HostInput& in) {
  HostWindow& win = w.window;
  if (in.fullscreen) win.set_fullscreen(win.fullscreen() != 0 ? 0 : (s.args.fullscreen != 0 ? s.args.fullscreen : 1));
  if (in.window_bigger) win.adjust_scale(+1);
  if (in.window_smaller) win.adjust_scale(-1);
  if (in.volume_up) win.set_volume(win.volume() + 10);
  if (in.volume_down) win.set_volume(win.volume() - 10);
  if (in.fps_readout) win.set_fps_readout(!win.fps_readout());
  if (in.pause) {
    w.paused = !w.paused;
    if (!w.paused && w.pacer) w.pacer->reset();
  }
}

}  // namespace

void pump_host(GameSession& s) {
  if (s.window_run == nullptr) return;
  WindowRun& w = *s.window_run;
  const RunOptions& o = s.options;
  const bool assist_ok = assist_allowed(o.assist_offered, w.window.assist_tools_enabled());
  if (assist_ok) rewind_capture(s);
  HostInput in = w.window.pump();
  // A state loaded inside the present-in-place hook would run under the live translated frames:
  // the load waits in the slot, the frames unwind, and the loop serves it right after.
  if (w.observe && w.observe->serve(!w.presenting_in_place)) {
    w.observe_load_waiting = true;
    if (!g_runtime_unwind_request) request_unwind();
  }
  play_assist_script(w, in);
  const bool fast_request = in.fast_forward || w.script_fast;
  if (!s.services.replay.active) s.bus->io.set_keyinput(in.keyinput);  // a replay owns the keys
  if (s.bus->gyro.active) {
    s.bus->gyro.set_sample_offset(
        gyro_sample_offset(in.mouse_steer, in.mouse_dx, in.gyro_z, s.args.gyro_sensitivity, o.gyro_calibration));
  }
  record_input(s);
  if (in.quit) s.quit = true;
  if (in.background || in.terminating) run_suspend_sequence(s, in.terminating);
  if (in.background && !in.terminating) {
    if (w.window.wait_for_foreground()) {
      clear_suspend_pending(state_save_path(s));
      if (w.pacer) w.pacer->reset();
    } else {
      s.quit = true;
    }
  }
  if (s.bus->solar.active) apply_solar(in, o.solar_provider != nullptr);
  w.fast_forward_multiplier = clamp_fast_forward_multiplier(w.window.fast_forward_multiplier());
  w.fast_forward = fast_request && assist_allowed(o.assist_offered, w.window.assist_tools_enabled());
  apply_window_hotkeys(s, w, in);
  if (!assist_allowed(o.assist_offered, w.window.assist_tools_enabled())) return;
  if (in.save_slot != 0) save_slot_state(s, in.save_slot);
  if (in.load_slot != 0) load_slot_state(s, in.load_slot);
  if (in.rewind) rewind_restore(s);
}

}  // namespace gbavantro
