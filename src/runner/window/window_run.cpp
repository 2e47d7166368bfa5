// Window runs: set-up after the window opens, the present sequence shared by the loop's present
// step and the present-in-place hook, the pause loop and the numbered frame dumps.
#include "runner/window/window_run.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gba/audio_addons/mod_audio.h"
#include "overlay/loader/overlay_loader.h"
#include "platform/env_switch.h"
#include "platform/exe_path.h"
#include "platform/null_device.h"
#include "platform/printable_text.h"
#include "runner/debug_modes/dev_records.h"
#include "runner/debug_modes/frame_dump.h"
#include "runner/startup/game_session.h"
#include "runner/startup/remembered_images.h"
#include "runner/debug_modes/input_trace.h"
#include "runner/window/resize_view.h"
#include "runner/startup/stop_signals.h"
#include "runner/window/touch_input.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

constexpr const char* kDefaultWindowTitle = "gbavantro";
constexpr long kPausedPresentNs = 10000000;  // 10 ms between presents while paused
constexpr std::size_t kDisplayControlOffset = 0;  // DISPCNT

bool ending(const GameSession& s) { return s.quit || stop_requested(); }

// The latched frame (what the guest last completed) when there is one, else a render of the
// current video memory and registers.
void fill_frame_buffer(GameSession& s, std::vector<std::uint8_t>& buffer) {
  gba::GbaPpu& ppu = *s.ppu;
  if (ppu.frame_latched && ppu.latched_frame.size() >= buffer.size()) {
    std::copy_n(ppu.latched_frame.begin(), buffer.size(), buffer.begin());
    return;
  }
  gba::GbaBus& bus = *s.bus;
  ppu.render(buffer.data(), bus.io.read16(kDisplayControlOffset), bus.io.regs.data(), bus.vram.data(), bus.oam.data(),
             bus.palette.data());
}

void write_numbered_dump(GameSession& s) {
  FrameDumpSeries& series = s.dump_series;
  const std::uint64_t frame = s.counters.frame;
  if (!series.wants(frame)) return;
  const std::string path = frame_dump_path(*series.directory, frame);
  const bool written = write_png(platform::host_path(path), s.window_run->frame_buffer.data(), s.ppu->view_width(),
                                 s.ppu->view_height());
  // COUNT counts files on disk: a failed write is not retried and does not bring the end nearer.
  // Only the first failure is named, so a folder that cannot be written does not flood stderr.
  if (!written && !series.failure_reported) {
    std::fprintf(stderr, "[gbavantro:runtime] failed to write %s\n", platform::printable(path).c_str());
    series.failure_reported = true;
  }
  if (written) ++series.written;
  if (series.finished()) s.quit = true;
}

// One new guest frame: image, dump, sound, host input, then the frame count and the pacer. The
// phase marks feed the frame-phase record when it is on.
void present_sequence(GameSession& s, bool in_place) {
  WindowRun& w = *s.window_run;
  FramePhaseRing* phases = s.services.frame_phase.get();
  const std::uint64_t t1 = phases != nullptr ? phase_clock_ns() : 0;
  const std::uint64_t frame = s.counters.frame;
  const bool skipped = w.fast_forward && frame % static_cast<std::uint64_t>(w.fast_forward_multiplier) != 0;
  std::uint64_t t2 = t1;
  if (!skipped) {
    update_resize_view(s);
    fill_frame_buffer(s, w.frame_buffer);
    if (phases != nullptr) t2 = phase_clock_ns();
    w.window.present(w.frame_buffer.data());
  }
  const std::uint64_t t3 = phases != nullptr ? phase_clock_ns() : 0;
  if (!in_place) write_numbered_dump(s);
  const std::uint64_t drained = s.bus->audio.drain_samples(w.audio_block.data(), w.audio_block.size());
  if (drained > 0 && !w.fast_forward) {
    gba_mod_audio_mix(w.audio_block.data(), static_cast<std::size_t>(drained));
    w.window.push_audio_samples(w.audio_block.data(), static_cast<std::size_t>(drained));
  }
  const std::uint64_t t4 = phases != nullptr ? phase_clock_ns() : 0;
  pump_host(s);
  const std::uint64_t t5 = phases != nullptr ? phase_clock_ns() : 0;
  if (in_place) apply_input_replay(s);
  s.last_presented_frame = frame;
  if (!skipped) {
    ++s.frames_presented;
    if (s.args.frames >= 0 && s.frames_presented >= s.args.frames) s.quit = true;
    if (w.pacer) w.pacer->wait_for_next_frame();
  }
  if (phases != nullptr) {
    phases->record(frame, t1, t2, t3, t4, t5, phase_clock_ns(), overlay_game_thread_compile_ns());
  }
}

// The frame-present hook: the guest presents at its VBlank yield and goes on without unwinding;
// a true result asks the runtime to unwind so the loop can end. A load or a pause asked for in
// this pump must not run under the live translated frames: it raises the runtime's unwind
// request instead, and the loop serves it once the frames are gone (the pause loop included).
bool present_in_place(GameSession& s) {
  WindowRun& w = *s.window_run;
  w.presenting_in_place = true;
  s.counters.frame = s.ppu->frame_count;
  s.services.in_present_hook = true;
  if (s.counters.frame != s.last_presented_frame) present_sequence(s, true);
  s.services.in_present_hook = false;
  wram_trace_pass_if_new_frame(s);
  flush_battery_save_if_due(s);  // a game that never returns to the loop still reaches the disk
  remember_images_if_due(s);
  if (w.paused && !g_runtime_unwind_request) request_unwind();
  w.presenting_in_place = false;
  return ending(s);
}

// Pump, present the last image again, sleep 10 ms, until un-paused. False when the run is to end.
bool wait_while_paused(GameSession& s) {
  WindowRun& w = *s.window_run;
  while (w.paused) {
    pump_host(s);
    if (ending(s)) return false;
    w.window.present(w.frame_buffer.data());
    const timespec pause{0, kPausedPresentNs};
    nanosleep(&pause, nullptr);
  }
  return !ending(s);
}

std::string input_config_folder(const GameSession& s) {
  const std::filesystem::path exe = platform::executable_dir();
  if (!exe.empty()) return exe.string();
  const std::filesystem::path program(s.program_path);
  return program.has_parent_path() ? program.parent_path().string() : ".";
}

}  // namespace

bool load_assist_script(GameSession& s, std::vector<AssistScriptEvent>& events) {
  const std::string text = env::value("GBAVANTRO_ASSIST_SCRIPT").value_or("");  // plain value
  AssistScriptParse parsed = parse_assist_script(text);
  if (parsed.invalid_event) {
    std::fprintf(stderr, "[gbavantro:runtime] invalid Assist script event: %s\n", parsed.invalid_event->c_str());
    return false;
  }
  if (!text.empty() && !s.args.quiet) {
    std::printf("assist_script=ENABLED events=%zu\n", parsed.events.size());
    std::fflush(stdout);
  }
  events = std::move(parsed.events);
  return true;
}

bool open_window_run(GameSession& s, WindowRun& w) {
  const Args& args = s.args;
  const RunOptions& o = s.options;
  const gba::GbaPpu& ppu = *s.ppu;
  const char* title = o.title != nullptr && *o.title != '\0' ? o.title : kDefaultWindowTitle;
  const char* screen = args.screen.empty() ? nullptr : args.screen.c_str();
  w.window.set_audio_compile_time_source(&overlay_game_thread_compile_ns);
  if (!w.window.open(args.scale, static_cast<int>(ppu.view_width()), static_cast<int>(ppu.view_height()), title, screen,
                     args.linear_filter, args.sharp_filter, s.resize_view_active, o.resizable_window)) {
    return false;
  }
  const std::string folder = input_config_folder(s);
  // A launch description without a multiplier keeps the window's own default.
  const int multiplier = o.fast_forward_multiplier != 0 ? o.fast_forward_multiplier : kDefaultFastForwardMultiplier;
  w.window.load_input_config(folder.c_str(), o.assist_default != 0, multiplier);
  w.window.configure_touch(o.touch_provider != nullptr, o.touch_claims, o.touch_pad_default, args.touch_emulation);
  w.window.set_touch_config_dir(folder.c_str());
  w.window.set_host_overlay(o.host_overlay);
  set_touch_pad_visibility_source([&w] { return w.window.touch_pad_visible(); });
  w.window.set_view_margins(ppu.margin_left, ppu.margin_right, ppu.margin_top, ppu.margin_bottom);
  if (args.tcp_observe_port > 0) {
    w.observe = std::make_unique<ObserveServer>(s);
    w.observe->start(args.tcp_observe_port);
  }
  if (args.fullscreen != 0) w.window.set_fullscreen(args.fullscreen);
  w.window.set_volume(args.volume);
  w.window.set_fps_readout(o.fps_readout);
  w.frame_buffer.assign(std::size_t{ppu.view_width()} * ppu.view_height() * gba::kBytesPerPixel, 0);
  w.fast_forward_multiplier = clamp_fast_forward_multiplier(w.window.fast_forward_multiplier());
  w.pacer.emplace(kGbaFrameHz);
  return true;
}

void start_window_loop(GameSession& s, bool in_place) {
  update_resize_view(s);
  runtime_set_host_service_hook([&s] { s.window_run->window.service_events(); });
  if (in_place) {
    std::fprintf(stderr,
                 "[gbavantro:runtime] present-in-place ON (frame-boundary resume misses eliminated structurally; "
                 "GBAVANTRO_PRESENT_IN_PLACE=0 to disable)\n");
    runtime_set_frame_present_hook([&s] { return present_in_place(s); });
  }
  pump_host(s);
}

void window_after_slice(GameSession& s) {
  WindowRun& w = *s.window_run;
  if (w.observe_load_waiting && w.observe) {
    w.observe_load_waiting = false;
    w.observe->serve(true);
  }
  if (++w.pump_countdown > kPumpEverySlices) {
    pump_host(s);
    w.pump_countdown = 0;
  }
  if (s.counters.frame != s.last_presented_frame) {
    present_sequence(s, false);
    w.pump_countdown = 0;
  }
}

bool window_wait_while_paused(GameSession& s) { return wait_while_paused(s); }

void close_window_run(GameSession& s) {
  if (s.window_run == nullptr) return;
  if (s.window_run->observe) s.window_run->observe->stop();
  set_touch_pad_visibility_source({});
  s.window_run->window.close();
}

}  // namespace gbavantro
