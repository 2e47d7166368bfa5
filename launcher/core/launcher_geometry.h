// The launcher window's numbers as pure functions: the creation size fitted to the usable
// bounds, the placement inside them and the size and scale metrics. The SDL code reads the
// display and calls these, so every rule is testable without a display.
#pragma once

#include <optional>

namespace launcher_geometry {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct Size {
  int w = 0, h = 0;
};
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// LNG_FORCE_USABLE_BOUNDS: "%dx%d" with two positive numbers, else nothing.
std::optional<Size> parse_usable_bounds(const char* text);
// LNG_FORCE_SCALE: a decimal value v with 1.0 < v <= 4.0, else nothing.
std::optional<float> parse_force_scale(const char* text);

// Size to create the window at for a wanted size (both sides positive) in the usable bounds
// (nothing when neither the switch nor the display gives any). A forced scale replaces the fit.
Size creation_size(Size wanted, std::optional<Size> bounds, std::optional<float> force_scale);

struct Placement {
  Rect rect;
  bool maximize = false;
};
// Where the window goes for a wanted logical size, in bounds with the window's borders.
Placement place(Size wanted, float pixel_ratio, Rect bounds, Borders borders);

struct MetricsInput {
  int window_w = 0, window_h = 0;
  int drawable_w = 0, drawable_h = 0;
  std::optional<float> display_dpi;  // horizontal DPI when SDL reports a positive one
  std::optional<float> force_scale;
};
struct Metrics {
  float ui_scale = 1.0f;
  float pixel_ratio = 1.0f;
  int width = 0, height = 0;
};
Metrics metrics(const MetricsInput& in);

}  // namespace launcher_geometry
