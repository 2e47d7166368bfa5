// The process-wide meeting point of touch input. The window's pump, the debug server's touch
// commands and scripted steps submit pointer samples; the hub numbers them, runs them through
// the gesture recogniser, keeps bounded histories for the reports and hands new events,
// gestures and pointers to the game once per frame.
//
// One mutex guards everything. Every public member holds it for its whole call; members named
// *_locked expect it held. No lock is taken inside it and no callback runs under it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/touch/gesture_recognizer.h"
#include "host/touch/touch_types.h"

namespace gbavantro {

// The window's layout as the touch code sees it, published after each layout.
struct TouchPresentation {
  std::int32_t drawable_w = 960, drawable_h = 640;
  std::int32_t rect_x = 0, rect_y = 0, rect_w = 960, rect_h = 640;  // the game picture
  std::int32_t factor = 4;  // integer scale of the picture, 0 when not a whole number
  std::int32_t view_w = 240, view_h = 160;
  std::uint32_t margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  float px_per_mm = 6.0f;
  std::int32_t inset_left = 0, inset_top = 0, inset_right = 0, inset_bottom = 0;
};

// One frame of touch key synthesis; key values are active-low 10-bit masks.
struct KeySynthSample {
  std::uint64_t frame = 0;
  std::uint16_t host = 0x3FF;
  std::uint16_t synth = 0x3FF;
  std::uint16_t composed = 0x3FF;
};

struct TouchScriptStep {
  std::uint32_t frame = 0;  // offset from the start of the script
  TouchPhase phase = TouchPhase::kDown;
  std::int32_t pointer = 0;
  float x = 0, y = 0;
  bool drawable_space = false;  // x, y are drawable pixels; view pixels otherwise
};

struct TouchDrain {
  std::vector<TouchEvent> events;
  std::vector<Gesture> gestures;
  std::vector<TouchPointSnapshot> points;
  std::uint32_t clock_ms = 0;
};

// Milliseconds on a monotonic clock since the first call in the process (which returns 0).
std::uint32_t touch_clock_ms();

// Gestures the game may claim for itself; unclaimed ones also become host actions.
inline constexpr std::uint32_t kClaimLongPress = 0x2;
inline constexpr std::uint32_t kClaimBack = 0x20;

class TouchHub {
 public:
  static constexpr std::size_t kEventRing = 8192;
  static constexpr std::size_t kGestureRing = 4096;
  static constexpr std::size_t kKeySynthRing = 16384;
  static constexpr std::size_t kMaxPendingEvents = kEventRing;
  static constexpr std::size_t kMaxPendingGestures = kGestureRing;
  static constexpr std::size_t kMaxHostActions = 64;

  static TouchHub& instance();

  // A fresh hub, for tests; the program uses instance().
  TouchHub();
  // Makes instance() a fresh hub again, for tests that run many cases in one process and go
  // through the commands that reach it. No other thread may be using it.
  static void reset_instance_for_tests();
  TouchHub(const TouchHub&) = delete;
  TouchHub& operator=(const TouchHub&) = delete;

  void set_presentation(const TouchPresentation& presentation);
  TouchPresentation presentation() const;
  void set_claims(unsigned claims);
  unsigned claims() const;
  void set_timing(unsigned tap_ms, unsigned long_press_ms);
  GestureConfig gesture_config() const;
  std::vector<TouchPointSnapshot> points() const;

  // Either output may be null. drawable_to_view is true when the point lies in the view.
  bool drawable_to_view(float dx, float dy, float* vx, float* vy) const;
  void view_to_drawable(float vx, float vy, float* dx, float* dy) const;

  void submit(TouchEvent event);
  void submit_gesture(Gesture gesture);
  // The host's long-press tick; ignored while scripted time runs or fingers share a contact.
  void advance(unsigned now_ms);
  void cancel_all(unsigned now_ms);
  std::vector<Gesture> take_host_actions();
  bool script_active() const;
  void record_key_synth(const KeySynthSample& sample);
  void queue_script(std::vector<TouchScriptStep> steps);
  // The per-frame hand-over to the game.
  TouchDrain drain(unsigned long long frame, unsigned now_ms);

  // The history entry of a sequence number while the ring still holds it.
  std::optional<TouchEvent> recorded_event(std::uint64_t seq) const;
  std::optional<Gesture> recorded_gesture(std::uint64_t seq) const;

  // Reports for tools (one-line JSON objects).
  std::string status_json() const;
  std::string events_json(unsigned long long since, unsigned long long limit) const;
  std::string gestures_json(unsigned long long since, unsigned long long limit) const;
  std::string key_synth_json(unsigned long long since_frame, unsigned long long limit) const;
  std::string diagnostics_json() const;

 private:
  void submit_locked(TouchEvent event);
  void push_gestures_locked(std::vector<Gesture>& gestures);
  void update_config_locked();
  void trim_lists_locked();
  bool drawable_to_view_locked(float dx, float dy, float* vx, float* vy) const;
  void view_to_drawable_locked(float vx, float vy, float* dx, float* dy) const;
  std::uint32_t script_clock_for_drain_locked(unsigned long long frame, unsigned now_ms);

  mutable std::mutex mutex_;
  GestureRecognizer recognizer_;
  TouchPresentation presentation_;
  std::uint32_t claims_ = 0;
  std::uint64_t next_event_seq_ = 1;
  std::uint64_t next_gesture_seq_ = 1;
  std::uint64_t events_total_ = 0;
  std::uint64_t gestures_total_ = 0;
  std::uint64_t synth_total_ = 0;
  std::unique_ptr<TouchEvent[]> event_ring_;
  std::unique_ptr<Gesture[]> gesture_ring_;
  std::unique_ptr<KeySynthSample[]> synth_ring_;
  // These lists keep their newest entries up to a bound. They may hold up to twice the bound
  // between trims, so an append never shifts a full list; every reader trims them first.
  std::vector<TouchEvent> pending_events_;
  std::vector<Gesture> pending_gestures_;
  std::vector<Gesture> host_actions_;
  std::vector<Gesture> scratch_;  // gestures of one recogniser call
  std::deque<TouchScriptStep> script_;
  bool script_started_ = false;
  std::uint64_t script_base_frame_ = 0;
  std::uint32_t script_base_ms_ = 0;
  bool script_clock_ = false;  // scripted time drives the touch timer
  std::uint32_t script_clock_ms_ = 0;
};

}  // namespace gbavantro
