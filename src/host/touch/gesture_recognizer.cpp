/*
 * Turns touch events into taps, long presses, drags, swipes and multi-finger taps, appended to the
 * caller's vector. Each finger holds a slot from down to up or cancel, with a short motion history
 * for its release speed. Flags shared by all fingers describe the contact, which runs from the
 * first finger down to the last one gone, and decide whether single-finger gestures are still
 * possible. Long presses come from advance, which the caller has to keep calling because a resting
 * finger may send no events.
 */
#include "host/touch/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

namespace gbavantro {
namespace {

// Release velocity looks back over the last tenth of a second of motion, so a finger that
// rested before lifting releases at speed 0.
constexpr std::uint32_t kVelocityWindowMs = 100;
constexpr float kMsPerSecond = 1000.0f;
// advance treats a start time "in the future" (elapsed wrapped past half the range) as not due.
constexpr std::uint32_t kHalfClockRange = 0x80000000u;

// Writes into a ring: the newest index wraps at the end and overwrites the oldest sample once the
// history is full. on_down seeds entry 0, so the count is at least 1 here.
void push_sample(GestureRecognizer::Pointer& slot, float dx, float dy, std::uint32_t t_ms) {
  constexpr int n = GestureRecognizer::kHistorySize;
  slot.history_newest = (slot.history_newest + 1) % n;
  slot.history[static_cast<std::size_t>(slot.history_newest)] = {dx, dy, t_ms};
  slot.history_count = std::min(slot.history_count + 1, n);
}

// The sample the release velocity is measured against: the oldest one within the window,
// walking back from the newest (which is the up event itself).
const GestureRecognizer::Sample& velocity_reference(const GestureRecognizer::Pointer& slot, std::uint32_t t_ms) {
  constexpr int n = GestureRecognizer::kHistorySize;
  int reference = slot.history_newest;
  int index = slot.history_newest;
  for (int step = 1; step < slot.history_count; ++step) {
    index = (index + n - 1) % n;
    // With the up at 1000 ms and earlier samples at 960, 900 and 850, the walk stops at 850 and
    // 900 becomes the reference. The unsigned difference stays right when the millisecond clock
    // wraps.
    if (t_ms - slot.history[static_cast<std::size_t>(index)].t_ms > kVelocityWindowMs) break;
    reference = index;
  }
  return slot.history[static_cast<std::size_t>(reference)];
}

}  // namespace

GestureRecognizer::Pointer* GestureRecognizer::find(int id) {
  for (Pointer& slot : slots_) {
    // A freed slot keeps its old id, so the active flag has to be checked as well.
    if (slot.active && slot.id == id) return &slot;
  }
  return nullptr;
}

GestureRecognizer::Pointer* GestureRecognizer::allocate(int id) {
  // A repeated down for a finger already tracked reuses its slot, so an id never occupies two.
  if (Pointer* existing = find(id)) return existing;
  for (Pointer& slot : slots_) {
    if (!slot.active) {
      slot = Pointer{};
      slot.active = true;
      slot.id = id;
      return &slot;
    }
  }
  return nullptr;
}

int GestureRecognizer::active_count() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Pointer& p) { return p.active; }));
}

Gesture GestureRecognizer::make(const Pointer& slot, GestureKind kind, unsigned t_ms) const {
  Gesture g{};
  g.kind = kind;
  g.pointer = slot.id;
  g.t_ms = t_ms;
  g.x = slot.x;
  g.y = slot.y;
  g.start_x = slot.start_x;
  g.start_y = slot.start_y;
  g.dx = slot.dx;
  g.dy = slot.dy;
  g.start_dx = slot.start_dx;
  g.start_dy = slot.start_dy;
  // Time since this finger went down; release replaces it with the whole contact's time for
  // multi-finger taps.
  g.duration_ms = static_cast<std::uint32_t>(t_ms) - slot.start_ms;
  g.swipe = SwipeDirection::kNone;
  g.fingers = 1;
  g.start_in_view = slot.start_in_view;
  g.source = slot.source;
  return g;
}

bool GestureRecognizer::beyond_slop(const Pointer& slot) const {
  const float radius = config_.slop_mm * config_.px_per_mm;
  const float ox = slot.dx - slot.start_dx;
  const float oy = slot.dy - slot.start_dy;
  // Squares are compared to save a root. With a radius of 20 pixels, an offset of (12, 16) is
  // exactly on the edge and does not count as movement.
  return ox * ox + oy * oy > radius * radius;
}

void GestureRecognizer::on_event(const TouchEvent& event, std::vector<Gesture>& out) {
  switch (event.phase) {
    case TouchPhase::kDown: on_down(event, out); return;
    case TouchPhase::kMove:
    case TouchPhase::kUp: on_move_or_up(event, out); return;
    case TouchPhase::kCancel: on_cancel(event, out); return;
  }
}

void GestureRecognizer::on_down(const TouchEvent& event, std::vector<Gesture>& out) {
  Pointer* slot = allocate(event.pointer);
  if (slot == nullptr) return;  // an eleventh pointer
  slot->source = event.source;
  slot->start_dx = slot->dx = event.dx;
  slot->start_dy = slot->dy = event.dy;
  slot->start_x = slot->x = event.vx;
  slot->start_y = slot->y = event.vy;
  slot->start_in_view = event.in_view;
  slot->start_ms = event.t_ms;
  slot->history[0] = {event.dx, event.dy, event.t_ms};
  slot->history_count = 1;
  slot->history_newest = 0;

  const int n = active_count();
  if (!contact_active_) {
    contact_active_ = true;
    contact_start_ms_ = event.t_ms;
    contact_moved_ = false;
    multi_finger_ = false;
    // The count already includes this finger, since allocate has marked its slot active.
    peak_fingers_ = std::max(1, n);
    return;
  }
  if (n > 1) {
    if (!multi_finger_) {
      // A second finger turns the contact into a multi-finger one: single-finger gestures
      // already under way end here.
      for (Pointer& other : slots_) {
        if (!other.active || other.id == event.pointer) continue;
        if (other.drag_active || other.long_press_fired) out.push_back(make(other, GestureKind::kCancel, event.t_ms));
        other.drag_active = false;
      }
    }
    // Stays set until no finger is left, so the last finger of a two-finger contact cannot go on
    // to start a drag or a tap.
    multi_finger_ = true;
    // A finger that joins too late marks the contact as moved, which rules out the multi-finger
    // tap in release.
    if (event.t_ms - contact_start_ms_ > config_.multi_down_ms) contact_moved_ = true;
  }
  peak_fingers_ = std::max(peak_fingers_, n);
}

void GestureRecognizer::on_move_or_up(const TouchEvent& event, std::vector<Gesture>& out) {
  Pointer* slot = find(event.pointer);
  if (slot == nullptr) return;
  const bool up = event.phase == TouchPhase::kUp;
  slot->dx = event.dx;
  slot->dy = event.dy;
  slot->x = event.vx;
  slot->y = event.vy;
  push_sample(*slot, event.dx, event.dy, event.t_ms);
  // Once set, moved is kept for the life of the touch: sliding back to the start does not make it
  // a tap again.
  if (!slot->moved && beyond_slop(*slot)) {
    slot->moved = true;
    contact_moved_ = true;
  }
  if (multi_finger_) {
    if (up) release(*slot, event.t_ms, out);
    return;
  }
  // After a long press has fired, movement yields no drag, and lifting the finger yields no tap.
  if (slot->moved && !slot->long_press_fired) {
    if (!slot->drag_active) {
      // The event that crosses the slop produces the begin and no move. If that event is the up
      // itself, begin and end are both emitted from it.
      slot->drag_active = true;
      out.push_back(make(*slot, GestureKind::kDragBegin, event.t_ms));
    } else if (!up) {
      out.push_back(make(*slot, GestureKind::kDragMove, event.t_ms));
    }
  }
  if (!up) return;
  if (!slot->drag_active) {
    if (!slot->moved && !slot->long_press_fired) out.push_back(make(*slot, GestureKind::kTap, event.t_ms));
  } else {
    emit_drag_end(*slot, event.t_ms, out);
  }
  release(*slot, event.t_ms, out);
}

void GestureRecognizer::emit_drag_end(const Pointer& slot, unsigned t_ms, std::vector<Gesture>& out) const {
  const Sample& reference = velocity_reference(slot, t_ms);
  const std::uint32_t dt = static_cast<std::uint32_t>(t_ms) - reference.t_ms;
  float vx = 0;
  float vy = 0;
  // A finger that rested longer than the window has only the up sample to measure against, so dt
  // is 0 and the velocity stays 0.
  if (dt != 0) {
    vx = (slot.dx - reference.dx) * kMsPerSecond / static_cast<float>(dt);
    vy = (slot.dy - reference.dy) * kMsPerSecond / static_cast<float>(dt);
  }
  Gesture end = make(slot, GestureKind::kDragEnd, t_ms);
  // The reported velocity is scaled to view units, while the swipe test below uses the unscaled
  // drawable pixels per second.
  end.velocity_x = config_.view_per_drawable * vx;
  end.velocity_y = config_.view_per_drawable * vy;
  out.push_back(end);

  const float travel_x = slot.dx - slot.start_dx;
  const float travel_y = slot.dy - slot.start_dy;
  const float ax = std::fabs(travel_x);
  const float ay = std::fabs(travel_y);
  const bool far = std::sqrt(travel_x * travel_x + travel_y * travel_y) >= config_.swipe_min_mm * config_.px_per_mm;
  const bool fast = std::sqrt(vx * vx + vy * vy) >= config_.px_per_mm * config_.swipe_min_mm_per_s;
  // One axis needs at least twice the travel of the other: 30 by 10 passes, 30 by 20 does not and
  // remains a plain drag end.
  const bool one_axis = 2 * ay <= ax || 2 * ax <= ay;
  if (!far || !fast || !one_axis) return;
  Gesture swipe = end;
  swipe.kind = GestureKind::kSwipe;
  if (ax > ay) {
    swipe.swipe = travel_x >= 0 ? SwipeDirection::kRight : SwipeDirection::kLeft;
  } else {
    swipe.swipe = travel_y >= 0 ? SwipeDirection::kDown : SwipeDirection::kUp;  // drawable y grows down
  }
  // A swipe comes in addition to the drag end, right after it and with the same velocity.
  out.push_back(swipe);
}

void GestureRecognizer::release(Pointer& slot, unsigned t_ms, std::vector<Gesture>& out) {
  slot.active = false;
  // Earlier fingers just free their slots; only the last one to lift judges the contact, and a tap
  // takes its position from that finger.
  if (active_count() != 0) return;
  if (multi_finger_ && !contact_moved_ && static_cast<std::uint32_t>(t_ms) - contact_start_ms_ <= config_.multi_tap_ms) {
    // Four fingers also report a three-finger tap, with the real peak of 4 in fingers.
    Gesture tap = make(slot, peak_fingers_ > 2 ? GestureKind::kThreeFingerTap : GestureKind::kTwoFingerTap, t_ms);
    tap.fingers = static_cast<std::uint8_t>(peak_fingers_);
    tap.duration_ms = static_cast<std::uint32_t>(t_ms) - contact_start_ms_;
    out.push_back(tap);
  }
  contact_active_ = false;
  multi_finger_ = false;
}

void GestureRecognizer::on_cancel(const TouchEvent& event, std::vector<Gesture>& out) {
  Pointer* slot = find(event.pointer);
  if (slot == nullptr) return;
  // In a multi-finger contact on_down has already cancelled what was under way, so a second cancel
  // is not sent. A cancelled last finger ends the contact without a tap.
  if (!multi_finger_ && (slot->drag_active || slot->long_press_fired)) {
    out.push_back(make(*slot, GestureKind::kCancel, event.t_ms));
  }
  slot->active = false;
  if (active_count() == 0) {
    contact_active_ = false;
    multi_finger_ = false;
  }
}

void GestureRecognizer::advance(unsigned now_ms, std::vector<Gesture>& out) {
  if (multi_finger_) return;
  for (Pointer& slot : slots_) {
    if (!slot.active || slot.moved || slot.long_press_fired) continue;
    const std::uint32_t elapsed = static_cast<std::uint32_t>(now_ms) - slot.start_ms;
    // A start of 1000 against a now of 990 wraps to 4294967286, which is past the threshold but
    // fails the half-range test, so nothing fires early.
    if (elapsed >= config_.long_press_ms && elapsed < kHalfClockRange) {
      slot.long_press_fired = true;
      out.push_back(make(slot, GestureKind::kLongPress, now_ms));
    }
  }
}

void GestureRecognizer::cancel_all(unsigned now_ms, std::vector<Gesture>& out) {
  for (Pointer& slot : slots_) {
    if (!slot.active) continue;
    if (!multi_finger_ && (slot.drag_active || slot.long_press_fired)) {
      out.push_back(make(slot, GestureKind::kCancel, now_ms));
    }
    // Later moves and ups of these fingers find no slot and are ignored until a new down.
    slot.active = false;
  }
  contact_active_ = false;
  multi_finger_ = false;
}

void GestureRecognizer::snapshot(std::vector<TouchPointSnapshot>& out) const {
  // Replaces the vector's contents, whereas the gesture methods append to theirs.
  out.clear();
  for (const Pointer& slot : slots_) {
    if (!slot.active) continue;
    TouchPointSnapshot point;
    point.pointer = slot.id;
    point.x = slot.x;
    point.y = slot.y;
    point.dx = slot.dx;
    point.dy = slot.dy;
    point.start_x = slot.start_x;
    point.start_y = slot.start_y;
    point.start_ms = slot.start_ms;
    point.moved = slot.moved;
    point.long_press_fired = slot.long_press_fired;
    out.push_back(point);
  }
}

}  // namespace gbavantro
