// The fingers on the game window: each one, at touch-down, goes to the on-screen pad (pressing
// keys while it slides), to the pad's toggle (a tap shows or hides the pad, a drag moves it) or
// to the touch hub. The window's pump converts SDL's finger and mouse events to drawable
// pixels and hands them here; the window acts on what a finger asks of it.
#pragma once

#include <array>
#include <cstdint>

#include "host/touch/sdl_overlay.h"
#include "host/touch/touch_hub.h"
#include "host/touch/touch_pad.h"

namespace gbavantro {

struct TouchSlot {
  std::int64_t finger_id = 0;
  float x = 0, y = 0;  // drawable pixels, now
  std::uint16_t pad_mask = 0;
  bool active = false;
  bool on_pad = false;        // went down on a pad button; stays with the pad until it lifts
  bool toggle_drag = false;   // went down on the pad toggle
  bool toggle_moved = false;  // moved beyond the tap distance since
  float down_x = 0, down_y = 0;
  float offset_x = 0, offset_y = 0;  // toggle centre minus down position
  bool to_hub = false;
};

struct FingerSample {
  std::int64_t finger_id = 0;
  float x = 0, y = 0;  // drawable pixels
  bool mouse = false;  // from SDL's mouse touch device
};

// What a finger asks of the window.
enum class FingerOutcome : std::uint8_t {
  kNone,
  kToggleTapped,   // show or hide the pad
  kToggleDropped,  // the toggle was dragged to a new place: save it
};

class TouchFingers {
 public:
  static constexpr int kSlots = 10;

  // presentation: the window's last one, with its px_per_mm. state.toggle_* follow a drag.
  FingerOutcome down(const FingerSample& f, const OverlayGeometry& presentation, TouchPadState& state, TouchHub& hub,
                     std::uint32_t now_ms);
  FingerOutcome motion(const FingerSample& f, const OverlayGeometry& presentation, TouchPadState& state,
                       TouchHub& hub, std::uint32_t now_ms);
  FingerOutcome up(const FingerSample& f, const OverlayGeometry& presentation, TouchPadState& state, TouchHub& hub,
                   std::uint32_t now_ms);

  // The KEYINPUT bits (set = pressed) of every finger on the pad.
  std::uint16_t pad_mask() const;
  bool dragging_toggle() const;
  // Every finger on the pad lets go of its keys (it stays with the pad).
  void release_pad_keys();
  void clear() { slots_ = {}; }
  const TouchSlot& slot(int index) const { return slots_[static_cast<std::size_t>(index)]; }

 private:
  FingerOutcome move_or_up(const FingerSample& f, bool up, const OverlayGeometry& presentation, TouchPadState& state,
                           TouchHub& hub, std::uint32_t now_ms);
  TouchSlot* find(std::int64_t finger_id);

  std::array<TouchSlot, kSlots> slots_{};
};

// The view position of a drawable point through the last presentation; true when it lies in
// the view. An empty rectangle or view gives (0, 0), not in view.
bool touch_view_position(const OverlayGeometry& presentation, float x, float y, float* vx, float* vy);

// The gesture a mouse button stands for under touch emulation: middle a three-finger tap,
// right a two-finger tap. False for other buttons. x, y are drawable pixels.
bool mouse_button_gesture(int button, float x, float y, const OverlayGeometry& presentation, std::uint32_t now_ms,
                          Gesture* out);
// AC Back (or Backspace under touch emulation).
Gesture back_gesture(std::uint32_t now_ms);

}  // namespace gbavantro
