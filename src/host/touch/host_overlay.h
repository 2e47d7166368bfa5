// The drawing interface the game window hands, once per present, to a game's overlay callback
// and to the on-screen touch pad: geometry questions about the current presentation, and
// filled and stroked shapes in the game's view coordinates or in drawable pixels. Valid only
// during that present; callers never keep the pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gbavantro {

enum class OverlaySpace : std::uint8_t {
  kView = 0,      // the game's view, mapped onto the game rectangle
  kDrawable = 1,  // renderer output pixels; any value but this one is treated as view
};

// 0xAABBGGRR: red in the low byte. Its bytes in memory order are an SDL vertex colour.
using OverlayColor = std::uint32_t;

struct OverlayPoint {
  float x = 0;
  float y = 0;
};

enum class OverlayAlign : std::uint8_t { kLeft = 0, kCenter = 1, kRight = 2 };

struct OverlayRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // the game picture in drawable pixels
  std::int32_t scale = 0;  // whole-number magnification, 0 when it is not one
};

struct OverlayInsets {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // drawable pixels, each at least 0
};

class HostOverlay {
 public:
  virtual ~HostOverlay() = default;

  virtual std::int32_t drawable_width() const = 0;
  virtual std::int32_t drawable_height() const = 0;
  virtual OverlayRect game_rect() const = 0;
  virtual std::int32_t view_width() const = 0;
  virtual std::int32_t view_height() const = 0;
  virtual float drawable_px_per_mm() const = 0;
  virtual OverlayInsets safe_insets() const = 0;
  // The touch clock when this overlay was built.
  virtual std::uint32_t host_ms() const = 0;
  // Either output may be null. Invalid geometry maps every view point to (0, 0).
  virtual void to_drawable(float x, float y, OverlaySpace space, float* out_x, float* out_y) const = 0;

  virtual void line(float x0, float y0, float x1, float y1, float width, OverlayColor color, OverlaySpace space) = 0;
  virtual void polyline(const OverlayPoint* points, std::size_t count, float width, OverlayColor color,
                        OverlaySpace space) = 0;
  // corner, a corner radius, is accepted; rectangles are drawn with square corners.
  virtual void fill_rect(float x, float y, float w, float h, float corner, OverlayColor color, OverlaySpace space) = 0;
  virtual void stroke_rect(float x, float y, float w, float h, float corner, float width, OverlayColor color,
                           OverlaySpace space) = 0;
  virtual void fill_circle(float cx, float cy, float radius, OverlayColor color, OverlaySpace space) = 0;
  virtual void stroke_circle(float cx, float cy, float radius, float width, OverlayColor color, OverlaySpace space) = 0;
  // start and end are fractions of a turn, clockwise from the top.
  virtual void arc(float cx, float cy, float radius, float width, float start, float end, OverlayColor color,
                   OverlaySpace space) = 0;
  virtual bool text_supported() const = 0;
  virtual void text(float x, float y, float size, OverlayColor color, const char* text, OverlayAlign align,
                    OverlaySpace space) = 0;
  virtual float text_width(const char* text, float size, OverlaySpace space) const = 0;
};

}  // namespace gbavantro
