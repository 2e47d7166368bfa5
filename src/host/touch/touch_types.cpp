/*
 * Gives touch enumeration values their report words by plain switches that return string literals,
 * so callers hold static text and never free it.
 */
#include "host/touch/touch_types.h"

namespace gbavantro {

// No default label here or in the switches below, so a compiler that checks enumeration switches
// can point out an enumerator added without its word.
const char* touch_phase_name(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::kDown: return "down";
    case TouchPhase::kMove: return "move";
    case TouchPhase::kUp: return "up";
    case TouchPhase::kCancel: return "cancel";
  }
  // Reached only by a byte cast to the type from outside the table, such as 4 for a phase.
  return "unknown";
}

const char* gesture_kind_name(GestureKind kind) {
  switch (kind) {
    case GestureKind::kTap: return "tap";
    case GestureKind::kLongPress: return "long_press";
    case GestureKind::kDragBegin: return "drag_begin";
    case GestureKind::kDragMove: return "drag_move";
    case GestureKind::kDragEnd: return "drag_end";
    case GestureKind::kSwipe: return "swipe";
    case GestureKind::kTwoFingerTap: return "two_finger_tap";
    case GestureKind::kThreeFingerTap: return "three_finger_tap";
    case GestureKind::kBack: return "back";
    case GestureKind::kCancel: return "cancel";
  }
  return "unknown";
}

const char* touch_source_name(TouchSource source) {
  switch (source) {
    case TouchSource::kFinger: return "finger";
    case TouchSource::kMouse: return "mouse";
    case TouchSource::kTcp: return "tcp";
  }
  return "unknown";
}

const char* swipe_direction_name(SwipeDirection direction) {
  switch (direction) {
    case SwipeDirection::kNone: return "none";
    case SwipeDirection::kLeft: return "left";
    case SwipeDirection::kRight: return "right";
    case SwipeDirection::kUp: return "up";
    case SwipeDirection::kDown: return "down";
  }
  // Unlike the other three functions, this fallback is also a real name, so a reader of the output
  // cannot tell a stray value from kNone.
  return "none";
}

}  // namespace gbavantro
