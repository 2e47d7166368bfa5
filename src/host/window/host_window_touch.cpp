// The window's touch side: its touch set-up and [Touch] configuration, the presentation it
// publishes to the touch hub, the overlay stage of a present, and the pump's fingers, mouse
// taps, back gesture and hub timers.
#include <SDL.h>

#include <cstdio>

#include "host/window/host_window.h"
#include "host/touch/touch_config.h"
#include "host/touch/touch_policy.h"
#include "host/window/window_backend.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace {

constexpr const char* kMouseTouchHint = "SDL_MOUSE_TOUCH_EVENTS";

// In the fixed mode SDL's renderer letterboxes through a logical size, and its event watch then
// reports fingers as fractions of the picture (clamped to its edges) and mouse buttons in view
// pixels. The pad lies partly outside the picture, so positions are turned back into drawable
// pixels here; in the other modes SDL reports fractions of the whole window.
bool letterboxed(const HostWindow::Backend& b) {
  // Before a picture has been laid out last_rect is 0 x 0 and this is false, so callers map
  // positions against the whole window instead of an empty rectangle.
  return b.layout_mode() == LayoutMode::kFixed && b.last_rect.w > 0 && b.last_rect.h > 0;
}

// Where SDL still tracks the finger, its own position (a fraction of the window, never clamped).
bool tracked_finger(const SDL_TouchFingerEvent& f, float* x, float* y) {
  // The event gives only ids, so the device's current finger list is searched for the matching
  // one. When none matches, x and y are left untouched and the caller keeps the position it
  // already has.
  const int count = SDL_GetNumTouchFingers(f.touchId);
  for (int i = 0; i < count; ++i) {
    const SDL_Finger* finger = SDL_GetTouchFinger(f.touchId, i);
    if (finger != nullptr && finger->id == f.fingerId) {
      *x = finger->x;
      *y = finger->y;
      return true;
    }
  }
  return false;
}

FingerSample finger_sample(const HostWindow::Backend& b, const SDL_TouchFingerEvent& f) {
  const float dw = static_cast<float>(b.last_drawable_w);
  const float dh = static_cast<float>(b.last_drawable_h);
  // The starting value treats the fractions as parts of the whole drawable: 0.5 across a
  // 1920-pixel drawable gives x = 960. The last field marks fingers SDL made from the mouse.
  FingerSample out{static_cast<std::int64_t>(f.fingerId), f.x * dw, f.y * dh, f.touchId == SDL_MOUSE_TOUCHID};
  if (!letterboxed(b)) return out;
  const GameRect& r = b.last_rect;
  // In the letterboxed case the fraction spans the picture: with r.x = 240 and r.w = 1440, 0.25
  // gives 240 + 360 = 600.
  out.x = static_cast<float>(r.x) + f.x * static_cast<float>(r.w);
  out.y = static_cast<float>(r.y) + f.y * static_cast<float>(r.h);
  // A fraction at exactly 0 or 1 may stand for a finger out on the bars, where the pad can be, so
  // only then is the unclamped window position looked up. If SDL no longer lists the finger, the
  // picture's edge stands.
  const bool clamped = f.x <= 0.0f || f.x >= 1.0f || f.y <= 0.0f || f.y >= 1.0f;
  float wx = 0;
  float wy = 0;
  if (clamped && tracked_finger(f, &wx, &wy)) {
    out.x = wx * dw;
    out.y = wy * dh;
  }
  return out;
}

void on_finger(HostWindow::Backend& b, const SDL_Event& e) {
  const FingerSample f = finger_sample(b, e.tfinger);
  // The sample, the geometry and the overlay all use drawable pixels of the last presentation, so
  // a finger is tested against the layout that was drawn.
  const OverlayGeometry g = overlay_geometry(b);
  TouchHub& hub = TouchHub::instance();
  const std::uint32_t now = touch_clock_ms();
  FingerOutcome outcome = FingerOutcome::kNone;
  if (e.type == SDL_FINGERDOWN) outcome = b.fingers.down(f, g, b.touch, hub, now);
  if (e.type == SDL_FINGERMOTION) outcome = b.fingers.motion(f, g, b.touch, hub, now);
  if (e.type == SDL_FINGERUP) outcome = b.fingers.up(f, g, b.touch, hub, now);
  // A tap on the toggle flips the pad and saves through show_touch_pad; a finished drag changes no
  // visibility, so it saves the configuration itself.
  if (outcome == FingerOutcome::kToggleTapped) show_touch_pad(b, !b.touch.pad_visible);
  if (outcome == FingerOutcome::kToggleDropped) save_touch_config(b.touch);
}

void on_mouse_button(HostWindow::Backend& b, const SDL_MouseButtonEvent& m) {
  float x = 0;
  float y = 0;
  // SDL has already mapped the click into view pixels here, so it is scaled by picture size over
  // surface size: m.x = 120 on a 240-wide surface, with r.x = 100 and r.w = 960, gives 100 + 480 =
  // 580.
  if (letterboxed(b) && b.surface_w > 0 && b.surface_h > 0) {
    const GameRect& r = b.last_rect;
    x = static_cast<float>(r.x) + static_cast<float>(m.x) * static_cast<float>(r.w) / static_cast<float>(b.surface_w);
    y = static_cast<float>(r.y) + static_cast<float>(m.y) * static_cast<float>(r.h) / static_cast<float>(b.surface_h);
  } else {
    int ww = 0;
    int wh = 0;
    // Mouse positions are in window units, which differ from drawable pixels on a high-density
    // display: x = 100 in an 800-wide window with a 1600-pixel drawable becomes 200. A zero-sized
    // window leaves the point at 0, 0.
    SDL_GetWindowSize(b.window, &ww, &wh);
    if (ww > 0 && wh > 0) {
      x = static_cast<float>(m.x) * static_cast<float>(b.last_drawable_w) / static_cast<float>(ww);
      y = static_cast<float>(m.y) * static_cast<float>(b.last_drawable_h) / static_cast<float>(wh);
    }
  }
  Gesture g;
  if (mouse_button_gesture(m.button, x, y, overlay_geometry(b), touch_clock_ms(), &g)) {
    TouchHub::instance().submit_gesture(g);
  }
}

}  // namespace

void init_touch_controls(HostWindow::Backend& b) {
  // On when set, non-empty and not starting with '0'; unset leaves the pad to configure_touch.
  if (!env::value("GBAVANTRO_TOUCH_CONTROLS")) return;
  // Both flags follow the variable, so a value of "0" switches the pad off as well instead of
  // leaving it as it was.
  b.touch.pad_enabled = b.touch.pad_visible = env::is_on("GBAVANTRO_TOUCH_CONTROLS", env::Rule::kOnWhenSet);
}

OverlayGeometry overlay_geometry(const HostWindow::Backend& b) {
  OverlayGeometry g;
  g.drawable_w = b.last_drawable_w;
  g.drawable_h = b.last_drawable_h;
  g.rect = {b.last_rect.x, b.last_rect.y, b.last_rect.w, b.last_rect.h, b.last_rect.factor};
  g.view_w = b.surface_w;
  g.view_h = b.surface_h;
  g.px_per_mm = b.px_per_mm;
  g.insets = {b.insets[0], b.insets[1], b.insets[2], b.insets[3]};
  return g;
}

void log_pad_layout(const HostWindow::Backend& b) {
  if (!b.touch.pad_enabled) return;
  const OverlayGeometry g = overlay_geometry(b);
  std::fprintf(stderr, "%s\n", pad_layout_text(compute_pad_layout(g, b.touch), g.insets).c_str());
}

void publish_touch_presentation(const HostWindow::Backend& b) {
  if (!touch_features_on(b.touch)) return;
  TouchPresentation p;
  p.drawable_w = b.last_drawable_w;
  p.drawable_h = b.last_drawable_h;
  p.rect_x = b.last_rect.x;
  p.rect_y = b.last_rect.y;
  p.rect_w = b.last_rect.w;
  p.rect_h = b.last_rect.h;
  p.factor = b.last_rect.factor;
  p.view_w = b.surface_w;
  p.view_h = b.surface_h;
  // The two arrays are ordered differently: margins run left, right, top, bottom, but insets run
  // left, top, right, bottom. Their indices must not be swapped.
  p.margin_left = b.margins[0];
  p.margin_right = b.margins[1];
  p.margin_top = b.margins[2];
  p.margin_bottom = b.margins[3];
  p.px_per_mm = b.px_per_mm;
  p.inset_left = b.insets[0];
  p.inset_top = b.insets[1];
  p.inset_right = b.insets[2];
  p.inset_bottom = b.insets[3];
  TouchHub::instance().set_presentation(p);
}

void draw_overlay_stage(HostWindow::Backend& b) {
  // A host overlay alone is enough to run this stage, even with the touch features off.
  if (b.host_overlay == nullptr && !touch_features_on(b.touch)) return;
  SDL_Renderer* r = b.renderer;
  int logical_w = 0;
  int logical_h = 0;
  SDL_Rect viewport{};
  // The size and viewport are read before the reset below wipes them, so that the end of the stage
  // can put them back.
  SDL_RenderGetLogicalSize(r, &logical_w, &logical_h);
  SDL_RenderGetViewport(r, &viewport);
  SDL_RenderSetLogicalSize(r, 0, 0);  // also resets the viewport and scale: drawable pixels
  SDL_RenderSetViewport(r, nullptr);

  const OverlayGeometry g = overlay_geometry(b);
  SdlOverlay overlay(&g, touch_clock_ms(), r);
  // The host's overlay is drawn first, so the pad and its toggle end up on top of it.
  if (b.host_overlay != nullptr) b.host_overlay(&overlay);
  const TouchPadState& t = b.touch;
  const PadLayout layout = compute_pad_layout(g, t);
  if (t.pad_visible && t.pad_enabled) draw_touch_pad(overlay, layout, b.fingers.pad_mask());
  // The toggle does not depend on pad_visible: it stays on screen while the pad is hidden, so a
  // tap can bring the pad back.
  if (t.game_policy && (t.pad_enabled || t.mouse_emulation)) {
    const ToggleLook look = b.fingers.dragging_toggle() ? ToggleLook::kDragging
                            : t.pad_visible             ? ToggleLook::kPadVisible
                                                        : ToggleLook::kHidden;
    draw_pad_toggle(overlay, layout.toggle, look);
  }

  // The logical size goes first because setting it recomputes the viewport; the saved viewport
  // would be lost in the other order.
  if (logical_w > 0 && logical_h > 0) SDL_RenderSetLogicalSize(r, logical_w, logical_h);
  SDL_RenderSetViewport(r, &viewport);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
}

bool handle_touch_event(HostWindow::Backend& b, const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
      // Repeats are ignored, so holding a back key submits one gesture.
      if (e.key.repeat != 0) return false;
      if (e.key.keysym.sym == SDLK_AC_BACK || (e.key.keysym.sym == SDLK_BACKSPACE && b.touch.mouse_emulation)) {
        TouchHub::instance().submit_gesture(back_gesture(touch_clock_ms()));
        return true;
      }
      return false;
    case SDL_MOUSEBUTTONDOWN:
      // Touches SDL makes from the mouse arrive as fingers as well; only real clicks count here.
      if (b.touch.mouse_emulation && e.button.which != SDL_TOUCH_MOUSEID) on_mouse_button(b, e.button);
      // Mouse presses and fingers are reported as handled even when the settings make them do
      // nothing.
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      if (touch_features_on(b.touch)) on_finger(b, e);
      return true;
    default: return false;
  }
}

void advance_touch_timers(HostWindow::Backend& b) {
  if (!touch_features_on(b.touch)) return;
  TouchHub& hub = TouchHub::instance();
  hub.advance(touch_clock_ms());
  (void)hub.take_host_actions();  // this program acts on none of them
}

// Visibility is not tested here; show_touch_pad releases the held pad keys whenever it changes it.
std::uint16_t touch_pad_keys(const HostWindow::Backend& b) { return b.touch.pad_enabled ? b.fingers.pad_mask() : 0; }

void cancel_touches(HostWindow::Backend& b) {
  // The hub and the finger tracker are cleared together, since finger events pass through both.
  TouchHub::instance().cancel_all(touch_clock_ms());
  b.fingers.clear();
}

void show_touch_pad(HostWindow::Backend& b, bool visible) {
  // Without a change there is no key release, save or log line.
  if (!change_pad_visibility(b.touch, visible)) return;
  b.fingers.release_pad_keys();  // no pad key stays pressed
  save_touch_config(b.touch);
  std::fprintf(stderr, "host_window: touch pad %s\n", b.touch.pad_visible ? "shown" : "hidden");
}

void HostWindow::configure_touch(bool game_policy, std::uint32_t claims, int pad_default, bool mouse_emulation) {
  if (!is_open()) return;
  Backend& b = *backend_;
  if (mouse_emulation) SDL_SetHint(kMouseTouchHint, "1");
  apply_touch_policy(b.touch, game_policy, claims, pad_default, mouse_emulation);
  // The hub is configured from b.touch, so the policy must have been applied first.
  configure_hub_for(b.touch, TouchHub::instance());
  const OverlayInsets insets{b.insets[0], b.insets[1], b.insets[2], b.insets[3]};
  std::fprintf(stderr, "%s\n", touch_policy_text(b.touch, b.px_per_mm, insets).c_str());
}

void HostWindow::set_touch_config_dir(const char* folder) {
  if (!is_open() || folder == nullptr) return;
  // The folder is kept in the touch state because save_touch_config later receives only that
  // state.
  backend_->touch.config_dir = folder;
  read_touch_config(backend_->touch.config_dir, backend_->touch);
}

bool HostWindow::touch_pad_visible() const { return is_open() && backend_->touch.pad_visible; }

void HostWindow::set_touch_pad_visible(bool visible) {
  if (is_open()) show_touch_pad(*backend_, visible);
}

}  // namespace gbavantro
