// The run's developer and player services beside the run loop: slot and suspend states, the
// rewind ring, input recording and replay, the WRAM trace and the frame-phase record, and the
// loads a present hook defers to the loop. GameSession holds one; everything runs on the thread
// that runs the game.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/kept_output.h"

namespace gbavantro {

struct GameSession;

inline constexpr std::uint16_t kNoKeysPressed = 0x3FF;  // KEYINPUT is active low

struct RewindPoint {
  std::uint64_t frame = 0;
  std::vector<std::uint8_t> bytes;  // a whole state container
};

struct RewindRing {
  std::deque<RewindPoint> points;  // oldest first
  std::vector<std::vector<std::uint8_t>> spare;  // buffers of dropped points, reused by captures
  std::uint64_t capacity = 0;  // 0: no history
  std::uint64_t interval = 1;  // frames between captures
  std::uint64_t next_capture = 0;
};

struct ReplayEvent {
  std::uint64_t frame = 0;
  std::uint16_t keys = kNoKeysPressed;
};

struct InputRecording {
  std::unique_ptr<platform::KeptOutput> out;  // open while recording
  bool written = false;
  std::uint16_t last = kNoKeysPressed;
};

struct InputReplay {
  bool active = false;
  std::vector<ReplayEvent> events;
  std::size_t next = 0;
};

class WramTrace;
class FramePhaseRing;

// What a pump inside the present hook asked for that must wait until no translated frame is
// live: the loop serves it after the unwind.
struct DeferredLoads {
  std::int32_t slot = 0;  // 0: none
  bool rewind = false;
};

struct RunServices {
  RunServices();
  ~RunServices();

  RewindRing rewind;
  InputRecording record;
  InputReplay replay;
  bool suspend_on_terminate = false;
  bool margins_reported = false;  // view_margins_changed was called in this run
  bool in_present_hook = false;
  DeferredLoads deferred;
  std::unique_ptr<WramTrace> wram_trace;       // null: off
  std::uint64_t trace_frame = 0;                // frame counter at the last pass
  bool trace_started = false;
  std::unique_ptr<FramePhaseRing> frame_phase;  // null: off
  std::string frame_phase_path;
};

// The frame-start hook, when the game supplies a frame callback; also called after the
// resize-driven view changed the view size.
void install_frame_start_hook(GameSession& s);
void call_frame_callback(GameSession& s);

// Asks every live translated frame to return to the loop (inside the present hook only).
void request_unwind();
// The loop's side: once it has control again, clears the request and serves deferred loads.
void serve_unwind(GameSession& s);

}  // namespace gbavantro
