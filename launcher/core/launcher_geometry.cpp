// Fitting, placement and metrics of the launcher window. A launcher shrunk for a small display
// keeps at least 820 by 600 wherever that much room exists; the aspect ratio is not kept.
#include "launcher/core/launcher_geometry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace launcher_geometry {
namespace {

constexpr int kDisplayMargin = 64;      // kept free around a fitted window, per axis
constexpr int kMinFittedWidth = 820;
constexpr int kMinFittedHeight = 600;
constexpr float kPlacementMargin = 16.0f;  // logical units on each side when placing
constexpr float kMaxForcedScale = 4.0f;
constexpr float kSystemScaledAbove = 1.001f;
constexpr float kBaseDpi = 96.0f;

// Fitted side: the minimum when room allows and the fit fell below it, else the fit limited
// to the room (the wanted side when that gives 0).
int fitted_side(int fitted, int room, int minimum, int wanted) {
  if (room >= minimum && fitted < minimum) return minimum;
  const int side = std::min(fitted, room);
  return side == 0 ? wanted : side;
}

int centred(int origin, int lead, int span, int size, int trail) {
  const int at = origin + lead + (span - (lead + size + trail)) / 2;
  return std::max(at, origin + lead);
}

}  // namespace

std::optional<Size> parse_usable_bounds(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  int w = 0, h = 0;
  if (std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return std::nullopt;
  return Size{w, h};
}

std::optional<float> parse_force_scale(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  const float v = std::strtof(text, nullptr);
  if (!(v > 1.0f && v <= kMaxForcedScale)) return std::nullopt;
  return v;
}

Size creation_size(Size wanted, std::optional<Size> bounds, std::optional<float> force_scale) {
  Size out = wanted;
  if (wanted.w > 0 && wanted.h > 0 && bounds && bounds->w > 0 && bounds->h > 0) {
    const int room_w = bounds->w - kDisplayMargin;
    const int room_h = bounds->h - kDisplayMargin;
    const bool fits = wanted.w <= room_w && wanted.h <= room_h;
    if (room_w > 0 && room_h > 0 && !fits) {
      const float f = std::min(static_cast<float>(room_w) / static_cast<float>(wanted.w),
                               static_cast<float>(room_h) / static_cast<float>(wanted.h));
      const int fit_w = static_cast<int>(static_cast<float>(wanted.w) * f);
      const int fit_h = static_cast<int>(static_cast<float>(wanted.h) * f);
      out.h = fitted_side(fit_h, room_h, kMinFittedHeight, wanted.h);
      out.w = fitted_side(fit_w, room_w, kMinFittedWidth, wanted.w);
    }
  }
  if (force_scale) {
    out.w = static_cast<int>(static_cast<float>(wanted.w) * *force_scale);
    out.h = static_cast<int>(static_cast<float>(wanted.h) * *force_scale);
  }
  return out;
}

Placement place(Size wanted, float pixel_ratio, Rect bounds, Borders b) {
  const float r = pixel_ratio > 0.0f ? pixel_ratio : 1.0f;
  const Size target{static_cast<int>(static_cast<float>(wanted.w) * r), static_cast<int>(static_cast<float>(wanted.h) * r)};
  const int margin = 2 * static_cast<int>(kPlacementMargin * r);
  const int room_w = bounds.w - b.left - b.right - margin;
  const int room_h = bounds.h - b.top - b.bottom - margin;
  Placement p;
  Size size = target;
  if (room_w > 0 && room_h > 0 && (target.w > room_w || target.h > room_h)) {
    size = {std::min(target.w, room_w), std::min(target.h, room_h)};
    p.maximize = true;
  }
  p.rect = {centred(bounds.x, b.left, bounds.w, size.w, b.right), centred(bounds.y, b.top, bounds.h, size.h, b.bottom),
            size.w, size.h};
  return p;
}

Metrics metrics(const MetricsInput& in) {
  float s = 1.0f;
  if (in.window_w > 0 && in.drawable_w > 0) s = static_cast<float>(in.drawable_w) / static_cast<float>(in.window_w);
  if (!(s > kSystemScaledAbove)) {
    if (!(in.window_w > 0 && in.drawable_w > 0)) s = 1.0f;
    if (in.display_dpi && *in.display_dpi > 0.0f) s = std::max(s, *in.display_dpi / kBaseDpi);
  }
  const bool forced = in.force_scale.has_value();
  if (forced) s = *in.force_scale;
  Metrics m;
  m.ui_scale = s;
  m.width = in.window_w;
  m.height = in.window_h;
  // A window the system does not scale (drawable = window) is laid out in smaller logical units.
  if (in.window_w > 0 && s > 1.0f && (in.window_w == in.drawable_w || forced)) {
    m.width = static_cast<int>(static_cast<float>(in.drawable_w) / s);
    m.height = static_cast<int>(static_cast<float>(in.drawable_h) / s);
    if (m.width > 0) m.pixel_ratio = static_cast<float>(in.window_w) / static_cast<float>(m.width);
  }
  return m;
}

}  // namespace launcher_geometry
