// The windowed half of a run: the window and pacer set-up, the present sequence (also inside
// the guest's VBlank through the present-in-place hook), the host pump, the pause loop and the
// numbered frame dumps. Everything here runs on the thread that runs the game.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "host/frame_pacer.h"
#include "host/window/host_window.h"
#include "host/input/input_config.h"
#include "runner/config/assist_script.h"
#include "runner/services/observe_server.h"

namespace gbavantro {

struct GameSession;

inline constexpr std::int32_t kPumpEverySlices = 511;  // pump after 512 slices without a frame
inline constexpr std::size_t kAudioBlockSamples = 2048;

struct WindowRun {
  HostWindow window;
  std::optional<FramePacer> pacer;
  std::vector<std::uint8_t> frame_buffer;  // view-sized RGB888, reused every frame
  std::vector<std::int16_t> audio_block = std::vector<std::int16_t>(kAudioBlockSamples);
  bool paused = false;
  bool fast_forward = false;
  std::int32_t fast_forward_multiplier = 4;
  std::int32_t pump_countdown = 0;
  std::uint64_t pump_count = 0;
  std::vector<AssistScriptEvent> script;
  std::size_t next_script_event = 0;
  bool script_fast = false;
  bool observe_load_waiting = false;  // a queued observe load waits for the loop
  bool presenting_in_place = false;  // inside the present-in-place hook: translated frames are live
  // Declared last: destroyed first, so its thread is gone before the window closes.
  std::unique_ptr<ObserveServer> observe;
};

// Reads and checks GBAVANTRO_ASSIST_SCRIPT for every run. False: the invalid event was
// reported and the run must end with exit code 1.
bool load_assist_script(GameSession& s, std::vector<AssistScriptEvent>& events);

// Opens the window and sets it up; false when it cannot open (the window said why).
bool open_window_run(GameSession& s, WindowRun& w);
// Installs the present-in-place hook when chosen and the host-service hook, then pumps once.
void start_window_loop(GameSession& s, bool present_in_place);
// The loop's window step after a slice: the periodic pump and the present step.
void window_after_slice(GameSession& s);
// While paused: pump, present again, sleep 10 ms. False when the run is to end.
bool window_wait_while_paused(GameSession& s);
void close_window_run(GameSession& s);

// The host pump (no-op without a window).
void pump_host(GameSession& s);

}  // namespace gbavantro
