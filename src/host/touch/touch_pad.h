// The on-screen touch pad: a d-pad cross, round A and B buttons, L and R shoulders and SELECT
// and START pills, sized in millimetres from the display's density and kept inside the safe
// area, plus the small toggle that shows or hides it. Geometry, hit test and drawing; the
// window's pump tracks the fingers and its present draws the pad through the overlay.
#pragma once

#include <cstdint>
#include <string>

#include "host/touch/host_overlay.h"
#include "host/touch/sdl_overlay.h"

namespace gbavantro {

// KEYINPUT bits the pad presses (set = pressed here; the pump clears them from KEYINPUT).
inline constexpr std::uint16_t kPadA = 1u << 0;
inline constexpr std::uint16_t kPadB = 1u << 1;
inline constexpr std::uint16_t kPadSelect = 1u << 2;
inline constexpr std::uint16_t kPadStart = 1u << 3;
inline constexpr std::uint16_t kPadRight = 1u << 4;
inline constexpr std::uint16_t kPadLeft = 1u << 5;
inline constexpr std::uint16_t kPadUp = 1u << 6;
inline constexpr std::uint16_t kPadDown = 1u << 7;
inline constexpr std::uint16_t kPadR = 1u << 8;
inline constexpr std::uint16_t kPadL = 1u << 9;

// The window's touch settings, owned by the pad and its [Touch] configuration.
struct TouchPadState {
  bool pad_enabled = false;
  bool pad_visible = false;
  bool visibility_saved = false;  // came from config.ini or was set at run time
  bool toggle_placed = false;
  float toggle_x = 0, toggle_y = 0;  // toggle centre, fractions of the safe area
  std::string config_dir;            // folder of config.ini; empty: nothing is saved
  bool game_policy = false;          // the game consumes touches
  std::uint32_t claims = 0;
  bool mouse_emulation = false;
};

struct PadRect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left corner and size
};

// Drawable pixels.
struct PadLayout {
  float dpad_x = 0, dpad_y = 0;
  float dpad_half = 0;  // half the length of each bar of the cross
  float dpad_arm = 0;   // the bars' thickness
  float a_x = 0, a_y = 0, a_radius = 0;
  float b_x = 0, b_y = 0, b_radius = 0;
  PadRect l, r, select, start, toggle;
};

PadLayout compute_pad_layout(const OverlayGeometry& presentation, const TouchPadState& state);

// The KEYINPUT bits under a drawable point; the shoulder and pill buttons accept slop beyond
// their edges (the pump passes one millimetre).
std::uint16_t pad_buttons_at(const PadLayout& layout, float x, float y, float slop);

// The pad in drawable space with the pressed bits lit.
void draw_touch_pad(HostOverlay& overlay, const PadLayout& layout, std::uint16_t pressed);

enum class ToggleLook : std::uint8_t { kHidden, kPadVisible, kDragging };
void draw_pad_toggle(HostOverlay& overlay, const PadRect& toggle, ToggleLook look);

// "host_window: pad insets=... dpad=... select=... start=..." for the layout log.
std::string pad_layout_text(const PadLayout& layout, const OverlayInsets& insets);

}  // namespace gbavantro
