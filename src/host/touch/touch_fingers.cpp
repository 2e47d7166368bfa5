/*
 * Routes each finger to one owner and keeps it there until it lifts. down() claims a slot and
 * picks the toggle, the pad or the hub, in that order; motion() and up() share move_or_up, which
 * finds the slot by finger id and acts for the owner chosen at the start. Toggle drags write their
 * position into TouchPadState, pad fingers leave a key mask in their slot for pad_mask() to
 * combine, and the others become TouchEvents for the hub. The free functions at the end build
 * gestures for mouse buttons and the back key.
 */
#include "host/touch/touch_fingers.h"

#include <algorithm>
#include <cmath>

namespace gbavantro {
namespace {

constexpr float kToggleGrowMm = 2.0f;     // the toggle answers a little beyond its edges
constexpr float kToggleTapMm = 2.5f;      // moving further makes a toggle touch a drag
// Keeps the low 31 bits, so a 64-bit finger id becomes a non-negative 32-bit pointer number. The
// slots still compare the full id.
constexpr std::int64_t kPointerIdMask = 0x7FFFFFFF;
constexpr int kMiddleButton = 2;
constexpr int kRightButton = 3;

bool in_grown_toggle(const PadLayout& layout, float x, float y, float grow) {
  const PadRect& t = layout.toggle;
  return x >= t.x - grow && x <= t.x + t.w + grow && y >= t.y - grow && y <= t.y + t.h + grow;
}

void submit(TouchHub& hub, TouchPhase phase, const FingerSample& f, const OverlayGeometry& p, std::uint32_t now_ms) {
  TouchEvent e;
  e.phase = phase;
  e.t_ms = now_ms;
  e.pointer = static_cast<std::int32_t>(f.finger_id & kPointerIdMask);
  e.source = f.mouse ? TouchSource::kMouse : TouchSource::kFinger;
  e.dx = f.x;
  e.dy = f.y;
  // A point outside the view is submitted as well, with in_view false.
  e.in_view = touch_view_position(p, f.x, f.y, &e.vx, &e.vy);
  hub.submit(e);
}

// Places the toggle under a dragging finger, as fractions of the safe area.
void place_toggle(const TouchSlot& s, const OverlayGeometry& p, TouchPadState& state) {
  // The floor of one pixel keeps the divisions below defined when the insets use up the whole
  // drawable.
  const float safe_w = std::max(1.0f, static_cast<float>(p.drawable_w - p.insets.left - p.insets.right));
  const float safe_h = std::max(1.0f, static_cast<float>(p.drawable_h - p.insets.top - p.insets.bottom));
  // Offset plus finger position is the toggle's centre. With a left inset of 40, a safe width of
  // 1000, an offset of 10 and the finger at 530, the fraction is (10 + 530 - 40) / 1000 = 0.5.
  state.toggle_x = std::clamp((s.offset_x + s.x - static_cast<float>(p.insets.left)) / safe_w, 0.0f, 1.0f);
  state.toggle_y = std::clamp((s.offset_y + s.y - static_cast<float>(p.insets.top)) / safe_h, 0.0f, 1.0f);
  state.toggle_placed = true;
}

}  // namespace

bool touch_view_position(const OverlayGeometry& p, float x, float y, float* vx, float* vy) {
  *vx = 0;
  *vy = 0;
  if (p.rect.width <= 0 || p.rect.height <= 0 || p.view_w <= 0 || p.view_h <= 0) return false;
  *vx = (x - static_cast<float>(p.rect.x)) * static_cast<float>(p.view_w) / static_cast<float>(p.rect.width);
  *vy = (y - static_cast<float>(p.rect.y)) * static_cast<float>(p.view_h) / static_cast<float>(p.rect.height);
  // The far edges are exclusive: in a view 240 wide, 239.9 is inside and 240 is not.
  return *vx >= 0 && *vy >= 0 && *vx < static_cast<float>(p.view_w) && *vy < static_cast<float>(p.view_h);
}

TouchSlot* TouchFingers::find(std::int64_t finger_id) {
  for (TouchSlot& s : slots_) {
    // The active test matters because an idle slot holds id 0, which a real finger may also have.
    if (s.active && s.finger_id == finger_id) return &s;
  }
  return nullptr;
}

FingerOutcome TouchFingers::down(const FingerSample& f, const OverlayGeometry& p, TouchPadState& state, TouchHub& hub,
                                 std::uint32_t now_ms) {
  TouchSlot* s = find(f.finger_id);
  if (s == nullptr) {
    auto free_slot = std::find_if(slots_.begin(), slots_.end(), [](const TouchSlot& t) { return !t.active; });
    if (free_slot == slots_.end()) return FingerOutcome::kNone;  // an eleventh finger
    *free_slot = TouchSlot{};
    free_slot->active = true;
    free_slot->finger_id = f.finger_id;
    s = &*free_slot;
  }
  s->x = s->down_x = f.x;
  s->y = s->down_y = f.y;

  const PadLayout layout = compute_pad_layout(p, state);
  bool toggle_check = false;
  bool pad_check = false;
  // Pad buttons answer only while the pad is both shown and enabled. The toggle needs game_policy
  // in all three cases; a pad shown but not enabled also needs mouse_emulation, and a hidden pad
  // needs either pad_enabled or mouse_emulation.
  if (state.pad_visible && state.pad_enabled) {
    toggle_check = state.game_policy;
    pad_check = true;
  } else if (state.pad_visible) {
    toggle_check = state.game_policy && state.mouse_emulation;
  } else {
    toggle_check = state.game_policy && (state.pad_enabled || state.mouse_emulation);
  }
  // Checked before the buttons, so the toggle wins where its enlarged area overlaps one. At 6
  // pixels per millimetre the area grows by 12 pixels on each side.
  if (toggle_check && in_grown_toggle(layout, f.x, f.y, kToggleGrowMm * p.px_per_mm)) {
    s->toggle_drag = true;
    // Remembers where the toggle was gripped so that it does not jump to the finger. A toggle at x
    // 100, 40 wide, touched at 110 has its centre at 120 and an offset of 10.
    s->offset_x = layout.toggle.x + layout.toggle.w / 2 - f.x;
    s->offset_y = layout.toggle.y + layout.toggle.h / 2 - f.y;
    return FingerOutcome::kNone;
  }
  if (pad_check) {
    const std::uint16_t mask = pad_buttons_at(layout, f.x, f.y, p.px_per_mm);
    // An empty mask means no button was hit, and the touch falls through to the hub.
    if (mask != 0) {
      s->on_pad = true;
      s->pad_mask = mask;
      return FingerOutcome::kNone;
    }
  }
  s->to_hub = true;
  submit(hub, TouchPhase::kDown, f, p, now_ms);
  return FingerOutcome::kNone;
}

FingerOutcome TouchFingers::motion(const FingerSample& f, const OverlayGeometry& p, TouchPadState& state,
                                   TouchHub& hub, std::uint32_t now_ms) {
  return move_or_up(f, false, p, state, hub, now_ms);
}

FingerOutcome TouchFingers::up(const FingerSample& f, const OverlayGeometry& p, TouchPadState& state, TouchHub& hub,
                               std::uint32_t now_ms) {
  return move_or_up(f, true, p, state, hub, now_ms);
}

FingerOutcome TouchFingers::move_or_up(const FingerSample& f, bool up, const OverlayGeometry& p, TouchPadState& state,
                                       TouchHub& hub, std::uint32_t now_ms) {
  TouchSlot* s = find(f.finger_id);
  // Covers a finger that found no free slot at touch-down and one whose slot was emptied by
  // clear().
  if (s == nullptr) return FingerOutcome::kNone;
  // The slot must be updated first, since place_toggle reads the finger's position from it.
  s->x = f.x;
  s->y = f.y;
  FingerOutcome outcome = FingerOutcome::kNone;
  if (s->on_pad) {
    // Sliding between buttons changes the keys; off the pad it presses none but stays.
    s->pad_mask = pad_buttons_at(compute_pad_layout(p, state), f.x, f.y, p.px_per_mm);
  } else if (s->to_hub) {
    submit(hub, up ? TouchPhase::kUp : TouchPhase::kMove, f, p, now_ms);
  } else if (s->toggle_drag) {
    const float ox = f.x - s->down_x;
    const float oy = f.y - s->down_y;
    const float tap = kToggleTapMm * p.px_per_mm;
    // Once set, the flag stays, so a finger that returns to its start still counts as dragging. At
    // 6 pixels per millimetre the limit is 15 pixels: a move of (9, 12) is exactly 15 and still a
    // tap, (12, 12) is about 17 and a drag.
    if (!s->toggle_moved && std::sqrt(ox * ox + oy * oy) > tap) s->toggle_moved = true;
    if (s->toggle_moved) {
      place_toggle(*s, p, state);
      // The position was stored just above, so the caller can save the state as it stands.
      if (up) outcome = FingerOutcome::kToggleDropped;
    } else if (up && in_grown_toggle(compute_pad_layout(p, state), f.x, f.y, kToggleGrowMm * p.px_per_mm)) {
      outcome = FingerOutcome::kToggleTapped;
    }
  }
  // Emptied last, because the steps above still use the slot. For a pad finger this also releases
  // its keys, as pad_mask() skips inactive slots.
  if (up) *s = TouchSlot{};
  return outcome;
}

std::uint16_t TouchFingers::pad_mask() const {
  std::uint16_t mask = 0;
  for (const TouchSlot& s : slots_) {
    // Masks are joined with OR, so a button under two fingers stays pressed until both have left
    // it.
    if (s.active && s.on_pad) mask |= s.pad_mask;
  }
  return mask;
}

bool TouchFingers::dragging_toggle() const {
  return std::any_of(slots_.begin(), slots_.end(), [](const TouchSlot& s) { return s.active && s.toggle_drag; });
}

void TouchFingers::release_pad_keys() {
  for (TouchSlot& s : slots_) {
    // on_pad is left set, so the finger's next motion works out a new mask and can press keys
    // again.
    if (s.active && s.on_pad) s.pad_mask = 0;
  }
}

bool mouse_button_gesture(int button, float x, float y, const OverlayGeometry& p, std::uint32_t now_ms, Gesture* out) {
  Gesture g;
  if (button == kMiddleButton) {
    g.kind = GestureKind::kThreeFingerTap;
    g.fingers = 3;
  } else if (button == kRightButton) {
    g.kind = GestureKind::kTwoFingerTap;
    g.fingers = 2;
  } else {
    return false;
  }
  g.source = TouchSource::kMouse;
  g.t_ms = now_ms;
  g.dx = g.start_dx = x;
  g.dy = g.start_dy = y;
  // Start and current position are made equal, since a click has no travel. The caller's gesture
  // is written only for the two buttons handled above.
  g.start_in_view = touch_view_position(p, x, y, &g.x, &g.y);
  g.start_x = g.x;
  g.start_y = g.y;
  *out = g;
  return true;
}

Gesture back_gesture(std::uint32_t now_ms) {
  Gesture g;
  g.kind = GestureKind::kBack;
  g.fingers = 1;
  g.t_ms = now_ms;
  return g;
}

}  // namespace gbavantro
