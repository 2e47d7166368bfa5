// The window's overlay: geometry answered from the presentation the window last computed, and
// every shape drawn as coloured triangles through the SDL renderer (no text). Built on the
// stack in the overlay stage of a present, after the renderer's logical size and viewport are
// cleared, so drawing happens in drawable pixels. Nothing here allocates.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/touch/host_overlay.h"

namespace gbavantro {

// What the window's last presentation computed, as the overlay reads it.
struct OverlayGeometry {
  std::int32_t drawable_w = 0, drawable_h = 0;
  OverlayRect rect;
  std::int32_t view_w = 0, view_h = 0;
  float px_per_mm = 0;
  OverlayInsets insets;
};

// Primitive counts of the round shapes, for a radius in drawable pixels.
int circle_fill_triangles(float radius);          // 0.8 r, 12 .. 64
int circle_stroke_segments(float radius);         // r, 8 .. 96
int arc_segments(float radius, float start, float end);  // r times the turned fraction, 8 .. 96

// Geometry queries and the view mapping.
class OverlayBase : public HostOverlay {
 public:
  OverlayBase(const OverlayGeometry* geometry, std::uint32_t host_ms) : geometry_(geometry), host_ms_(host_ms) {}

  std::int32_t drawable_width() const override { return geometry_->drawable_w; }
  std::int32_t drawable_height() const override { return geometry_->drawable_h; }
  OverlayRect game_rect() const override { return geometry_->rect; }
  std::int32_t view_width() const override { return geometry_->view_w; }
  std::int32_t view_height() const override { return geometry_->view_h; }
  float drawable_px_per_mm() const override { return geometry_->px_per_mm; }
  OverlayInsets safe_insets() const override { return geometry_->insets; }
  std::uint32_t host_ms() const override { return host_ms_; }
  void to_drawable(float x, float y, OverlaySpace space, float* out_x, float* out_y) const override;

 protected:
  bool geometry_valid() const;
  // The factor for lengths: the horizontal magnification in view space, 1 in drawable space.
  float length_scale(OverlaySpace space) const;
  // Segments need a valid mapping in view space; in drawable space they always draw.
  bool can_stroke(OverlaySpace space) const;

 private:
  const OverlayGeometry* geometry_;
  std::uint32_t host_ms_;
};

class SdlOverlay final : public OverlayBase {
 public:
  SdlOverlay(const OverlayGeometry* geometry, std::uint32_t host_ms, SDL_Renderer* renderer)
      : OverlayBase(geometry, host_ms), renderer_(renderer) {}

  void line(float x0, float y0, float x1, float y1, float width, OverlayColor color, OverlaySpace space) override;
  void polyline(const OverlayPoint* points, std::size_t count, float width, OverlayColor color,
                OverlaySpace space) override;
  void fill_rect(float x, float y, float w, float h, float corner, OverlayColor color, OverlaySpace space) override;
  void stroke_rect(float x, float y, float w, float h, float corner, float width, OverlayColor color,
                   OverlaySpace space) override;
  void fill_circle(float cx, float cy, float radius, OverlayColor color, OverlaySpace space) override;
  void stroke_circle(float cx, float cy, float radius, float width, OverlayColor color, OverlaySpace space) override;
  void arc(float cx, float cy, float radius, float width, float start, float end, OverlayColor color,
           OverlaySpace space) override;
  bool text_supported() const override { return false; }
  void text(float, float, float, OverlayColor, const char*, OverlayAlign, OverlaySpace) override {}
  float text_width(const char*, float, OverlaySpace) const override { return 0; }

 private:
  // One segment between two drawable points, thickness already in drawable pixels.
  void segment(float x0, float y0, float x1, float y1, float thickness, OverlayColor color);
  // Consecutive segments through points on a circle, from angle a0 turning by sweep radians.
  void ring(float cx, float cy, float radius, int segments, float a0, float sweep, float thickness,
            OverlayColor color);

  SDL_Renderer* renderer_;
};

}  // namespace gbavantro
