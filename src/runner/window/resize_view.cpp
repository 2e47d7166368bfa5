// The resize-driven view: the logical view size from the drawable's shape, applied to the
// picture processor, the window, the frame buffer and the game glue.
#include "runner/window/resize_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gba/ppu/wide/gba_ppu_wide.h"
#include "runner/startup/game_session.h"
#include "runner/services/run_services.h"
#include "runner/window/window_run.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kNativeWidth = 240;
constexpr std::uint32_t kNativeHeight = 160;
constexpr std::uint32_t kMaxWidth = 576;
constexpr std::uint32_t kMaxHeight = 864;
constexpr double kMinPixelMm = 0.05;
constexpr double kMinDensityFactor = 0.25;

}  // namespace

// A maximum of 0 or anything below native becomes 240 or 160, which leaves that axis no room to
// grow.
ResizeLimits resize_limits(std::uint32_t max_width, std::uint32_t max_height) {
  return {std::clamp(max_width, kNativeWidth, kMaxWidth), std::clamp(max_height, kNativeHeight, kMaxHeight)};
}

// Widens the view for wide drawables and heightens it for tall ones. With ample limits 1920x1080
// gives 284x160, and 1080x1920 gives 240x427. An empty drawable gives 240x160.
ViewSize aspect_view_size(int dw, int dh, const ResizeLimits& limits) {
  if (dw <= 0 || dh <= 0) return {};
  const std::int64_t w64 = dw;
  const std::int64_t h64 = dh;
  ViewSize v;
  // Adding half the divisor rounds to nearest; 64 bits keep the products from overflowing.
  v.width = static_cast<std::uint32_t>(
      std::min<std::int64_t>(limits.max_width, std::max<std::int64_t>(kNativeWidth, (w64 * kNativeHeight + h64 / 2) / h64)));
  // Height grows only when the width stayed native, so at most one axis is extended.
  if (v.width == kNativeWidth) {
    v.height = static_cast<std::uint32_t>(std::min<std::int64_t>(
        limits.max_height, std::max<std::int64_t>(kNativeHeight, (h64 * kNativeWidth + w64 / 2) / w64)));
  }
  return v;
}

// k is the number of drawable pixels per view pixel. For 1920x1080, limits 576x320 and S = 0.25 *
// 16 * 1 = 4, k is 4 and the view 480x270.
ViewSize density_view_size(int dw, int dh, const ResizeLimits& limits, const DensityInputs& in) {
  if (dw <= 0 || dh <= 0) return {};
  const double W = limits.max_width;
  const double H = limits.max_height;
  // A density or zoom of 0, or one that is not a number, falls back to 0.25.
  const double S = std::max(in.pixel_mm, kMinPixelMm) * (in.px_per_mm > kMinDensityFactor ? in.px_per_mm : kMinDensityFactor) *
                   (in.zoom > kMinDensityFactor ? in.zoom : kMinDensityFactor);
  // The inner maximum keeps the view within its limits; the outer minimum comes last, so that at
  // least 240x160 fits the drawable.
  const double k = std::min({dw / double{kNativeWidth}, dh / double{kNativeHeight}, std::max({dw / W, dh / H, S})});
  const double w = std::min(W, std::max(double{kNativeWidth}, std::floor(dw / k + 0.5)));
  const double h = std::min(H, std::max(double{kNativeHeight}, std::floor(dh / k + 0.5)));
  return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

void update_resize_view(GameSession& s) {
  const RunOptions& o = s.options;
  WindowRun& w = *s.window_run;
  bool keep_fixed = false;
  bool anchor_top = false;
  // Asked before the active check because the anchor applies to fixed views too.
  if (o.view_policy != nullptr) o.view_policy(&keep_fixed, &anchor_top);
  w.window.set_presentation_anchor_top(anchor_top);
  if (!s.resize_view_active) return;
  int dw = 0;
  int dh = 0;
  if (!w.window.drawable_size(&dw, &dh)) return;
  const ResizeLimits limits = resize_limits(o.resize_view_max_width, o.resize_view_max_height);
  ViewSize v;
  if (keep_fixed) {
    v = {};
  } else if (s.args.view_density) {
    v = density_view_size(dw, dh, limits, {o.density_pixel_mm, w.window.px_per_mm(), s.args.view_zoom});
  } else {
    v = aspect_view_size(dw, dh, limits);
  }
  gba::GbaPpu& ppu = *s.ppu;
  // Called before presented frames, so an unchanged size must end here, before the callbacks, the
  // buffer and the log line.
  if (v.width == ppu.view_width() && v.height == ppu.view_height()) return;
  // If the window refuses the surface, the processor, globals and buffer all keep the old size
  // together.
  if (!w.window.set_surface_size(static_cast<int>(v.width), static_cast<int>(v.height))) return;
  // An odd extra column goes right: 285 wide gives 22 and 23.
  const std::uint32_t left = (v.width - kNativeWidth) / 2;
  const std::uint32_t top = (v.height - kNativeHeight) / 2;
  ppu.set_view_margins(left, v.width - kNativeWidth - left, top, v.height - kNativeHeight - top);
  w.window.set_view_margins(ppu.margin_left, ppu.margin_right, ppu.margin_top, ppu.margin_bottom);
  s.args.view_width = static_cast<std::int32_t>(v.width);
  g_ws_extra_left = ppu.margin_left;
  g_ws_extra_right = ppu.margin_right;
  g_ws_extra = std::max(g_ws_extra_left, g_ws_extra_right);
  g_ws_view_width = ppu.view_width();
  if (ppu.has_margins()) {
    g_ws_active = 1;
    // The flag is shared with apply_extended_view, so the game is told once, not at each resize.
    if (o.view_margins_changed != nullptr && !s.services.margins_reported) {
      s.services.margins_reported = true;
      o.view_margins_changed(ppu.margin_left);
    }
  } else {
    g_ws_active = 0;
  }
  call_frame_callback(s);
  // present_sequence fills this buffer next, and fill_frame_buffer copies as many bytes as it
  // holds, so it must match the new view first.
  w.frame_buffer.resize(std::size_t{ppu.view_width()} * ppu.view_height() * gba::kBytesPerPixel, 0);
  if (!s.args.quiet) {
    std::fprintf(stderr, "[gbavantro:runtime] resize-driven view: drawable=%dx%d logical=%ux%u margins=%u/%u\n", dw,
                 dh, ppu.view_width(), ppu.view_height(), ppu.margin_left, ppu.margin_right);
  }
}

}  // namespace gbavantro
