/*
 * Converts each shape to drawable pixels first and then picks its level of detail from the pixel
 * size. Points go through to_drawable and lengths through length_scale, both reading the geometry
 * given at construction. Lines and the outlines of rectangles, circles and arcs end as quads from
 * segment, filled circles as separate triangles, and filled rectangles as SDL's own fill. The
 * renderer's blend mode is shared state: segment does not set it, so its callers must do so first.
 */
#include "host/touch/sdl_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gbavantro {
namespace {

constexpr float kTwoPi = 6.2831855f;
// Subtracted from an angle, this moves its zero from the right-hand side to the top.
constexpr float kQuarterTurn = kTwoPi / 4;
constexpr int kMinFillTriangles = 12;
constexpr int kMaxFillTriangles = 64;
constexpr float kFillTrianglesPerPixel = 0.8f;
constexpr int kMinStrokeSegments = 8;
constexpr int kMaxStrokeSegments = 96;
// Two triangles that share the diagonal from corner 0 to corner 2 of a quad.
constexpr int kSegmentIndices[6] = {0, 1, 2, 0, 2, 3};

// Takes red from the low byte upward: 0x80FF0000 is blue 255 at alpha 128.
SDL_Color vertex_color(OverlayColor c) {
  return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                   static_cast<Uint8>((c >> 16) & 0xFF), static_cast<Uint8>((c >> 24) & 0xFF)};
}

SDL_Vertex vertex(float x, float y, SDL_Color color) { return SDL_Vertex{SDL_FPoint{x, y}, color, SDL_FPoint{0, 0}}; }

int clamp_count(float value, int low, int high) {
  // The integer part, limited; a negative or huge value lands on a limit.
  if (!(value >= static_cast<float>(low))) return low;
  // Tested before the cast, because converting a float too large for int is undefined. NaN has
  // already gone to the lower limit, since the negated test above is true for it.
  if (value >= static_cast<float>(high)) return high;
  return static_cast<int>(value);
}

}  // namespace

// A radius of 50 pixels gives 40 triangles; 10 would give 8 and is raised to 12, and 100 would
// give 80 and is held to 64. The upper limit also sizes the vertex array in fill_circle.
int circle_fill_triangles(float radius) {
  return clamp_count(kFillTrianglesPerPixel * radius, kMinFillTriangles, kMaxFillTriangles);
}

int circle_stroke_segments(float radius) { return clamp_count(radius, kMinStrokeSegments, kMaxStrokeSegments); }

// The span is in turns, so half a turn at radius 100 takes 50 segments. A span that runs backwards
// gives a negative product and so the minimum of 8.
int arc_segments(float radius, float start, float end) {
  return clamp_count(radius * (end - start), kMinStrokeSegments, kMaxStrokeSegments);
}

bool OverlayBase::geometry_valid() const {
  const OverlayGeometry& g = *geometry_;
  return g.rect.width > 0 && g.rect.height > 0 && g.view_w > 0 && g.view_h > 0;
}

float OverlayBase::length_scale(OverlaySpace space) const {
  if (space == OverlaySpace::kDrawable) return 1.0f;
  const OverlayGeometry& g = *geometry_;
  // The horizontal factor serves both axes, so circles stay round.
  if (g.view_w <= 0) return 1.0f;
  // A game rectangle 720 pixels wide showing a 240-unit view gives 3, so a width of 2 units
  // becomes 6 pixels.
  return static_cast<float>(g.rect.width) / static_cast<float>(g.view_w);
}

bool OverlayBase::can_stroke(OverlaySpace space) const { return space == OverlaySpace::kDrawable || geometry_valid(); }

void OverlayBase::to_drawable(float x, float y, OverlaySpace space, float* out_x, float* out_y) const {
  float dx = x;
  float dy = y;
  if (space != OverlaySpace::kDrawable) {
    const OverlayGeometry& g = *geometry_;
    dx = 0;
    dy = 0;
    if (geometry_valid()) {
      // Each axis has its own factor here, unlike lengths. With a 720-pixel rectangle starting at
      // 100 and a 240-unit view, x = 120 maps to 720 * 120 / 240 + 100 = 460.
      dx = static_cast<float>(g.rect.width) * x / static_cast<float>(g.view_w) + static_cast<float>(g.rect.x);
      dy = static_cast<float>(g.rect.height) * y / static_cast<float>(g.view_h) + static_cast<float>(g.rect.y);
    }
  }
  if (out_x != nullptr) *out_x = dx;
  if (out_y != nullptr) *out_y = dy;
}

void SdlOverlay::segment(float x0, float y0, float x1, float y1, float thickness, OverlayColor color) {
  const float ex = x1 - x0;
  const float ey = y1 - y0;
  const float length = std::sqrt(ex * ex + ey * ey);
  // Equal end points have no direction and would divide by zero below; the negated test also drops
  // NaN lengths.
  if (!(length > 0)) return;
  const float half = thickness * 0.5f;
  // The edge turned a quarter and scaled to half the thickness. From (0, 0) to (10, 0) with
  // thickness 2 the offset is (0, 1), so the corners lie at y = 1 and y = -1. The ends are cut
  // square at the end points.
  const float ox = -ey / length * half;
  const float oy = ex / length * half;
  const SDL_Color c = vertex_color(color);
  const SDL_Vertex quad[4] = {vertex(x0 + ox, y0 + oy, c), vertex(x1 + ox, y1 + oy, c), vertex(x1 - ox, y1 - oy, c),
                              vertex(x0 - ox, y0 - oy, c)};
  SDL_RenderGeometry(renderer_, nullptr, quad, 4, kSegmentIndices, 6);
}

void SdlOverlay::line(float x0, float y0, float x1, float y1, float width, OverlayColor color, OverlaySpace space) {
  // Geometry without a texture is blended by the renderer's draw blend mode, so the colour's alpha
  // takes effect only with this set.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (!can_stroke(space)) return;
  float ax = 0, ay = 0, bx = 0, by = 0;
  to_drawable(x0, y0, space, &ax, &ay);
  to_drawable(x1, y1, space, &bx, &by);
  // Keeps thin lines at least one pixel thick: 0.2 units at a factor of 3 would be 0.6.
  segment(ax, ay, bx, by, std::max(1.0f, width * length_scale(space)), color);
}

void SdlOverlay::polyline(const OverlayPoint* points, std::size_t count, float width, OverlayColor color,
                          OverlaySpace space) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  if (points == nullptr || count < 2) return;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, width, color, space);
  }
  // Round joins at the interior points.
  for (std::size_t i = 1; count > 2 && i + 1 < count; ++i) fill_circle(points[i].x, points[i].y, width * 0.5f, color, space);
}

void SdlOverlay::fill_rect(float x, float y, float w, float h, float corner, OverlayColor color, OverlaySpace space) {
  (void)corner;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const SDL_Color c = vertex_color(color);
  // SDL's rectangle fill takes its colour from renderer state and not from vertices, so it must be
  // set before the fill.
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const float s = length_scale(space);
  SDL_FRect rect{0, 0, w * s, h * s};
  to_drawable(x, y, space, &rect.x, &rect.y);
  SDL_RenderFillRectF(renderer_, &rect);
}

void SdlOverlay::stroke_rect(float x, float y, float w, float h, float corner, float width, OverlayColor color,
                             OverlaySpace space) {
  (void)corner;
  // Each side is centred on the outline, so half the stroke width falls outside the given
  // rectangle.
  line(x, y, x + w, y, width, color, space);
  line(x + w, y, x + w, y + h, width, color, space);
  line(x + w, y + h, x, y + h, width, color, space);
  line(x, y + h, x, y, width, color, space);
}

void SdlOverlay::fill_circle(float cx, float cy, float radius, OverlayColor color, OverlaySpace space) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const float r = radius * length_scale(space);
  const int n = circle_fill_triangles(r);
  float x = 0, y = 0;
  to_drawable(cx, cy, space, &x, &y);
  const SDL_Color c = vertex_color(color);
  std::array<SDL_Vertex, 3 * kMaxFillTriangles> fan;  // a present allocates nothing
  for (int i = 0; i < n; ++i) {
    const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    // Computed as the next triangle's a0 will be, so neighbours share exactly the same rim point
    // and no gap opens between them.
    const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(n);
    fan[static_cast<std::size_t>(3 * i)] = vertex(x, y, c);
    fan[static_cast<std::size_t>(3 * i + 1)] = vertex(x + r * std::cos(a0), y + r * std::sin(a0), c);
    fan[static_cast<std::size_t>(3 * i + 2)] = vertex(x + r * std::cos(a1), y + r * std::sin(a1), c);
  }
  // Without an index list each three vertices form a triangle. Only the first 3 * n entries were
  // filled, so only those are passed.
  SDL_RenderGeometry(renderer_, nullptr, fan.data(), 3 * n, nullptr, 0);
}

void SdlOverlay::stroke_circle(float cx, float cy, float radius, float width, OverlayColor color, OverlaySpace space) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const float s = length_scale(space);
  const float r = radius * s;
  const int n = circle_stroke_segments(r);
  float x = 0, y = 0;
  to_drawable(cx, cy, space, &x, &y);
  const float t = std::max(1.0f, width * s);
  // From the top, clockwise on screen (y grows downward).
  float px = x + r * std::cos(-kQuarterTurn);
  float py = y + r * std::sin(-kQuarterTurn);
  for (int i = 1; i <= n; ++i) {
    // At i = n the angle has gone a full turn and is back at the top, which closes the ring.
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n) - kQuarterTurn;
    const float qx = x + r * std::cos(a);
    const float qy = y + r * std::sin(a);
    segment(px, py, qx, qy, t, color);
    px = qx;
    py = qy;
  }
}

void SdlOverlay::arc(float cx, float cy, float radius, float width, float start, float end, OverlayColor color,
                     OverlaySpace space) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  const float s = length_scale(space);
  const float r = radius * s;
  const int n = arc_segments(r, start, end);
  float x = 0, y = 0;
  to_drawable(cx, cy, space, &x, &y);
  const float t = std::max(1.0f, width * s);
  const float turn = end - start;
  float px = 0, py = 0;
  // n segments need n + 1 points, so the first pass only records the starting point and draws
  // nothing.
  for (int i = 0; i <= n; ++i) {
    // Interpolates in turns, then converts to radians. From 0 to 0.25 the angle runs from minus a
    // quarter turn to 0, which is from the top clockwise to the right. Unlike the circle, nothing
    // joins the last point to the first.
    const float a = (start + turn * static_cast<float>(i) / static_cast<float>(n)) * kTwoPi - kQuarterTurn;
    const float qx = x + r * std::cos(a);
    const float qy = y + r * std::sin(a);
    if (i > 0) segment(px, py, qx, qy, t, color);
    px = qx;
    py = qy;
  }
}

}  // namespace gbavantro
