// The touch records shared by the gesture recogniser, the touch hub, the window's pump and the
// reports: one pointer sample, one recognised gesture, one active pointer, and the recogniser's
// settings. Every enumeration is stored in one byte; values outside a table print as its
// fallback name.
#pragma once

#include <cstdint>

namespace gbavantro {

enum class TouchPhase : std::uint8_t { kDown = 0, kMove = 1, kUp = 2, kCancel = 3 };

enum class GestureKind : std::uint8_t {
  kTap = 0,
  kLongPress = 1,
  kDragBegin = 2,
  kDragMove = 3,
  kDragEnd = 4,
  kSwipe = 5,
  kTwoFingerTap = 6,
  kThreeFingerTap = 7,
  kBack = 8,
  kCancel = 9,
};

enum class TouchSource : std::uint8_t { kFinger = 0, kMouse = 1, kTcp = 2 };

enum class SwipeDirection : std::uint8_t { kNone = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4 };

// "down", "move", "up", "cancel"; "unknown" for any other value.
const char* touch_phase_name(TouchPhase phase);
// "tap" .. "cancel"; "unknown" for any other value.
const char* gesture_kind_name(GestureKind kind);
// "finger", "mouse", "tcp"; "unknown" for any other value.
const char* touch_source_name(TouchSource source);
// "none", "left", "right", "up", "down"; "none" for any other value.
const char* swipe_direction_name(SwipeDirection direction);

// One pointer sample. Drawable pixels are the window's pixel grid, view pixels the game's.
struct TouchEvent {
  std::uint64_t seq = 0;    // given by the hub when recorded
  std::uint32_t t_ms = 0;   // touch clock
  std::uint64_t frame = 0;  // stamped by the hub's drain
  std::int32_t pointer = 0;
  TouchPhase phase = TouchPhase::kDown;
  TouchSource source = TouchSource::kFinger;
  float dx = 0, dy = 0;  // drawable position
  float vx = 0, vy = 0;  // view position
  bool in_view = false;
};

// One recognised gesture.
struct Gesture {
  std::uint64_t seq = 0;
  GestureKind kind = GestureKind::kTap;
  std::int32_t pointer = 0;
  std::uint32_t t_ms = 0;
  std::uint64_t frame = 0;
  float x = 0, y = 0;              // view, now
  float start_x = 0, start_y = 0;  // view, at touch-down
  float dx = 0, dy = 0;            // drawable, now
  float start_dx = 0, start_dy = 0;
  float velocity_x = 0, velocity_y = 0;  // view pixels per second, drag end and swipe only
  std::uint32_t duration_ms = 0;
  SwipeDirection swipe = SwipeDirection::kNone;
  std::uint8_t fingers = 1;
  bool start_in_view = false;
  TouchSource source = TouchSource::kFinger;
};

// One active pointer, as the game sees it each frame.
struct TouchPointSnapshot {
  std::int32_t pointer = 0;
  float x = 0, y = 0;    // view, now
  float dx = 0, dy = 0;  // drawable, now
  float start_x = 0, start_y = 0;
  std::uint32_t start_ms = 0;
  bool moved = false;
  bool long_press_fired = false;
};

struct GestureConfig {
  float px_per_mm = 6.0f;           // the hub keeps it at 0.5 or more
  float view_per_drawable = 0.25f;  // view width / game-rectangle width
  float slop_mm = 2.5f;             // beyond this a pointer has moved
  std::uint32_t tap_ms = 350;       // kept and reported; no rule reads it
  std::uint32_t long_press_ms = 450;
  float swipe_min_mm = 8.0f;
  float swipe_min_mm_per_s = 120.0f;
  std::uint32_t multi_down_ms = 200;  // further fingers land within this of the first
  std::uint32_t multi_tap_ms = 450;   // the last finger lifts within this of the first landing
};

}  // namespace gbavantro
