/*
 * Computes a centred picture rectangle for each mode from the drawable size (dw, dh) and the
 * surface size (sw, sh). A size of zero or less gives an empty rectangle. The anchor is a separate
 * step that adjusts a rectangle already laid out.
 */
#include "host/window/window_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace gbavantro {
namespace {

constexpr float kAspectTolerance = 0.0001f;

bool empty_input(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh) {
  return dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0;
}

}  // namespace

GameRect fit_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh) {
  GameRect r;
  if (empty_input(dw, dh, sw, sh)) return r;
  const std::int64_t DW = dw, DH = dh, SW = sw, SH = sh;
  // Cross-multiplying in 64 bits compares the aspects exactly. For 1920 x 1080 and 240 x 160,
  // 307200 > 259200, so the height is filled, the width is 259280 / 160 = 1620 and x is 150.
  if (DW * SH > DH * SW) {  // wider than the surface
    r.h = dh;
    r.w = static_cast<std::int32_t>(std::max<std::int64_t>(1, (DH * SW + SH / 2) / SH));
    r.x = (dw - r.w) / 2;
    r.y = 0;
  } else {
    r.w = dw;
    r.h = static_cast<std::int32_t>(std::max<std::int64_t>(1, (DW * SH + SW / 2) / SW));
    r.x = 0;
    r.y = (dh - r.h) / 2;
  }
  if (r.w % sw == 0 && r.h % sh == 0 && r.w / sw == r.h / sh) r.factor = r.w / sw;
  return r;
}

GameRect aspect_step_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh) {
  GameRect r;
  if (empty_input(dw, dh, sw, sh)) return r;
  const std::int32_t g = std::gcd(sw, sh);
  const std::int32_t unit_w = sw / g;
  const std::int32_t unit_h = sh / g;
  // The picture grows in steps of the reduced ratio: 240 x 160 has g = 80 and unit 3 x 2, so 1000
  // x 700 gives k = 333 and 999 x 666. Since 333 is no multiple of 80, factor is 0.
  const std::int32_t k = std::min(dw / unit_w, dh / unit_h);
  if (k <= 0) return r;
  r.w = k * unit_w;
  r.h = k * unit_h;
  r.x = (dw - r.w) / 2;
  r.y = (dh - r.h) / 2;
  r.factor = k % g == 0 ? k / g : 0;
  return r;
}

GameRect fixed_layout(std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh) {
  GameRect r;
  if (empty_input(dw, dh, sw, sh)) return r;
  const float surface_aspect = static_cast<float>(sw) / static_cast<float>(sh);
  const float drawable_aspect = static_cast<float>(dw) / static_cast<float>(dh);
  if (std::fabs(surface_aspect - drawable_aspect) < kAspectTolerance) {
    r.w = dw;
    r.h = dh;
  } else if (drawable_aspect < surface_aspect) {  // relatively taller
    r.w = dw;
    r.h = static_cast<std::int32_t>(std::floor(static_cast<float>(dw) / static_cast<float>(sw) * static_cast<float>(sh)));
    r.y = (dh - r.h) / 2;
  } else {
    r.h = dh;
    r.w = static_cast<std::int32_t>(std::floor(static_cast<float>(dh) / static_cast<float>(sh) * static_cast<float>(sw)));
    r.x = (dw - r.w) / 2;
  }
  return r;
}

GameRect layout_for(LayoutMode mode, std::int32_t dw, std::int32_t dh, std::int32_t sw, std::int32_t sh) {
  switch (mode) {
    case LayoutMode::kFit: return fit_layout(dw, dh, sw, sh);
    case LayoutMode::kAspectSteps: return aspect_step_layout(dw, dh, sw, sh);
    case LayoutMode::kFixed: break;
  }
  return fixed_layout(dw, dh, sw, sh);
}

void anchor_top(GameRect& rect, LayoutMode mode, bool anchor, std::int32_t dw, std::int32_t dh, std::int32_t top_inset) {
  if (!anchor || mode == LayoutMode::kFixed || dw >= dh) return;
  // The limit keeps the bottom edge inside: with dh = 2000, a height of 1900 and an inset of 150,
  // y is 100.
  if (rect.h > 0 && rect.h < dh) rect.y = std::min(top_inset, dh - rect.h);
}

}  // namespace gbavantro
