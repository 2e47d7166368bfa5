// The resize-driven view: the picture processor's view grows with the window's shape instead
// of a fixed 240x160 picture being scaled.
#pragma once

#include <cstdint>

namespace gbavantro {

struct GameSession;

struct ResizeLimits {
  std::uint32_t max_width = 240;   // already clamped to 240..576
  std::uint32_t max_height = 160;  // already clamped to 160..864
};

struct DensityInputs {
  double pixel_mm = 0.0;  // density_pixel_mm
  double px_per_mm = 0.0; // the window's
  double zoom = 1.0;      // view_zoom
};

struct ViewSize {
  std::uint32_t width = 240;
  std::uint32_t height = 160;
};

ResizeLimits resize_limits(std::uint32_t max_width, std::uint32_t max_height);
// The logical size for a drawable in aspect mode and in density mode.
ViewSize aspect_view_size(int dw, int dh, const ResizeLimits& limits);
ViewSize density_view_size(int dw, int dh, const ResizeLimits& limits, const DensityInputs& in);

// Once after the window opened, before every presented frame and in the present hook.
void update_resize_view(GameSession& s);

}  // namespace gbavantro
