// The overlay drawn by SDL's software renderer into a memory surface and read back: the view
// mapping, thick segments, rectangles, circles and arcs, colour bytes and blending.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "host/touch/sdl_overlay.h"

namespace gbavantro {
namespace {

// Each fixture test draws through an SdlOverlay into an 800 x 480 surface in memory and then
// checks single pixels or counts of lit ones. Reads go through pixel(), which flushes the
// renderer's queued commands first, so a check sees the shapes drawn just before it. Nothing is
// cleared between shapes of one test, so counts add up and checks for empty output come before the
// first visible shape. The OverlayCounts test needs no renderer and checks primitive counts alone.
constexpr OverlayColor kRed = 0xFF0000FF;  // 0xAABBGGRR

class OverlayTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but gtest still calls TearDown, so either pointer
  // may be null there.
  void SetUp() override {
    // RGBA32 puts red, green, blue and alpha in that byte order in memory on either endianness,
    // which pixel() relies on.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr) << SDL_GetError();
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    // Opaque black is the background: lit() takes any non-black pixel as drawn, and the blending
    // test expects its result over black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // A game rectangle of 720 x 480 at (40, 0) over a 240 x 160 view: three drawable pixels
    // to a view pixel.
    geometry_.drawable_w = kWidth;
    geometry_.drawable_h = kHeight;
    geometry_.rect = {40, 0, 720, 480, 3};
    geometry_.view_w = 240;
    geometry_.view_h = 160;
    geometry_.px_per_mm = 3.78f;
  }
  void TearDown() override {
    // The software renderer draws into the surface, so it has to go before the surface is freed.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }

  // The overlay gets the address of geometry_, so a test that needs another geometry changes it
  // before calling this.
  SdlOverlay overlay() { return SdlOverlay(&geometry_, 1234, renderer_); }

  // Red, green, blue and alpha bytes of one pixel.
  const std::uint8_t* pixel(int x, int y) {
    // SDL may hold draw commands in a batch; without the flush the surface could still show the
    // state before them.
    SDL_RenderFlush(renderer_);
    return static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
  }
  bool lit(int x, int y) {
    const std::uint8_t* p = pixel(x, y);
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  // Any lit pixel within one pixel of (x, y): the software rasteriser leaves seams where
  // segments meet.
  bool lit_near(int x, int y) {
    // There is no bounds check in pixel(), so (x, y) must lie at least one pixel inside the
    // surface.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (lit(x + dx, y + dy)) return true;
      }
    }
    return false;
  }
  int lit_count() {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) n += lit(x, y) ? 1 : 0;
    }
    return n;
  }
  int lit_rows_in_column(int x) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) n += lit(x, y) ? 1 : 0;
    return n;
  }

  static constexpr int kWidth = 800;
  static constexpr int kHeight = 480;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  OverlayGeometry geometry_;
};

TEST_F(OverlayTest, ViewPointsAndWidthsFollowTheGameRectangle) {
  SdlOverlay o = overlay();
  float x = 0, y = 0;
  // The view centre maps to 40 + 120 * 3 = 400 and 0 + 80 * 3 = 240.
  o.to_drawable(120, 80, OverlaySpace::kView, &x, &y);
  EXPECT_FLOAT_EQ(x, 400.0f);
  EXPECT_FLOAT_EQ(y, 240.0f);
  // Drawable coordinates pass through unchanged, and an output that is not wanted may be null.
  o.to_drawable(5, 6, OverlaySpace::kDrawable, &x, nullptr);
  EXPECT_FLOAT_EQ(x, 5.0f);
  o.to_drawable(5, 6, static_cast<OverlaySpace>(7), &x, &y);  // anything but drawable is view
  EXPECT_FLOAT_EQ(x, 55.0f);
  EXPECT_EQ(o.host_ms(), 1234u);
  EXPECT_EQ(o.game_rect().scale, 3);

  // A 2-unit line through the view centre is 6 pixels thick and spans 220..580.
  o.line(60, 80, 180, 80, 2, kRed, OverlaySpace::kView);
  // Half of the 6 pixels lie on each side of y = 240, so rows 237 to 242 are lit.
  EXPECT_EQ(lit_rows_in_column(400), 6);
  EXPECT_TRUE(lit(400, 237));
  EXPECT_TRUE(lit(400, 242));
  EXPECT_TRUE(lit(221, 240));
  EXPECT_FALSE(lit(218, 240));
  EXPECT_FALSE(lit(582, 240));
  const std::uint8_t* p = pixel(400, 240);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
}

TEST_F(OverlayTest, RectanglesScaleBothAxesByTheHorizontalFactor) {
  SdlOverlay o = overlay();
  o.fill_rect(10, 10, 20, 10, 4, 0xFF00FF00, OverlaySpace::kView);  // drawable (70, 30) 60 x 30
  // The full 1800 pixels, corner included, show that the fifth argument, 4, takes nothing off the
  // corners.
  EXPECT_EQ(lit_count(), 60 * 30);
  EXPECT_TRUE(lit(70, 30));
  EXPECT_TRUE(lit(129, 59));
  EXPECT_FALSE(lit(130, 59));
  EXPECT_EQ(pixel(100, 40)[1], 255);
}

TEST_F(OverlayTest, ColoursBlendAsVertexBytes) {
  SdlOverlay o = overlay();
  o.fill_rect(0, 0, 10, 10, 0, 0x80FF0000, OverlaySpace::kDrawable);  // half-transparent blue
  // Alpha 0x80 over black gives 255 * 128 / 255 = 128; the tolerance of 1 allows for rounding in
  // the blend.
  EXPECT_NEAR(pixel(5, 5)[2], 128, 1);
  EXPECT_EQ(pixel(5, 5)[0], 0);
  o.line(20, 5.5f, 60, 5.5f, 3, 0xFFFF0000, OverlaySpace::kDrawable);
  EXPECT_EQ(pixel(40, 5)[2], 255);
  EXPECT_EQ(pixel(40, 5)[0], 0);
}

TEST_F(OverlayTest, ZeroLengthDrawsNothingAndThinLinesAreOnePixel) {
  SdlOverlay o = overlay();
  o.line(100, 100, 100, 100, 10, kRed, OverlaySpace::kDrawable);
  const OverlayPoint one[] = {{50, 50}};
  o.polyline(one, 1, 5, kRed, OverlaySpace::kDrawable);
  EXPECT_EQ(lit_count(), 0);
  // A width of 0.2 is raised to one pixel; centred on y = 100.5, that covers exactly row 100.
  o.line(10, 100.5f, 50, 100.5f, 0.2f, kRed, OverlaySpace::kDrawable);
  EXPECT_EQ(lit_rows_in_column(30), 1);
  EXPECT_TRUE(lit(30, 100));
}

TEST_F(OverlayTest, InvalidGeometryStrokesNothingInViewSpace) {
  geometry_.rect.width = 0;
  SdlOverlay o = overlay();
  // The outputs start at 7 so that the zeros below prove they were written, not left alone.
  float x = 7, y = 7;
  o.to_drawable(120, 80, OverlaySpace::kView, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  o.line(10, 10, 100, 100, 2, kRed, OverlaySpace::kView);
  o.stroke_rect(10, 10, 50, 50, 0, 2, kRed, OverlaySpace::kView);
  EXPECT_EQ(lit_count(), 0);
  o.line(10, 10.5f, 100, 10.5f, 1, kRed, OverlaySpace::kDrawable);  // drawable space still draws
  EXPECT_GT(lit_count(), 0);
}

TEST_F(OverlayTest, StrokeRectOutlinesOnly) {
  SdlOverlay o = overlay();
  // The stroke straddles the edge: column 150 is just outside the 50-wide rectangle, while row 129
  // is its last row inside.
  o.stroke_rect(100, 100, 50, 30, 0, 2, kRed, OverlaySpace::kDrawable);
  EXPECT_TRUE(lit(125, 100));
  EXPECT_TRUE(lit(150, 115));
  EXPECT_TRUE(lit(125, 129));
  EXPECT_TRUE(lit(100, 115));
  EXPECT_FALSE(lit(125, 115));
}

TEST(OverlayCounts, RoundShapesUseTheirPrimitiveCounts) {
  // Counts grow with the radius between fixed limits: 12 to 64 triangles for a fill, 8 to 96
  // segments for a stroke, where 50.7 is cut to 50. An arc of radius 100 over a quarter turn gets
  // 100 * 0.25 = 25, and a reversed one falls to the minimum of 8.
  EXPECT_EQ(circle_fill_triangles(5), 12);
  EXPECT_EQ(circle_fill_triangles(40), 32);
  EXPECT_EQ(circle_fill_triangles(100), 64);
  EXPECT_EQ(circle_stroke_segments(4), 8);
  EXPECT_EQ(circle_stroke_segments(50.7f), 50);
  EXPECT_EQ(circle_stroke_segments(200), 96);
  EXPECT_EQ(arc_segments(100, 0.25f, 0.5f), 25);
  EXPECT_EQ(arc_segments(100, 0.5f, 0.25f), 8);
}

TEST_F(OverlayTest, CirclesFillAndStrokeAroundTheirCentre) {
  SdlOverlay o = overlay();
  o.fill_circle(200, 200, 50, kRed, OverlaySpace::kDrawable);
  EXPECT_TRUE(lit(200, 200));
  EXPECT_TRUE(lit(247, 200));
  EXPECT_TRUE(lit(200, 152));
  EXPECT_FALSE(lit(252, 200));
  EXPECT_FALSE(lit(236, 236));  // 51 px out on the diagonal

  o.stroke_circle(500, 200, 60, 2, kRed, OverlaySpace::kDrawable);
  EXPECT_TRUE(lit_near(500, 140));
  EXPECT_TRUE(lit_near(560, 200));
  EXPECT_TRUE(lit_near(440, 200));
  EXPECT_TRUE(lit_near(500, 260));
  EXPECT_FALSE(lit_near(500, 200));
  // Five pixels inside the ring's top at y = 140; lit_near reads rows 144 to 146, clear of the
  // 2-pixel stroke.
  EXPECT_FALSE(lit_near(500, 145));
}

TEST_F(OverlayTest, ArcRunsClockwiseFromTheTop) {
  SdlOverlay o = overlay();
  // A quarter from 0.25 to 0.5: from the right-hand side down to the bottom.
  o.arc(100, 100, 50, 3, 0.25f, 0.5f, kRed, OverlaySpace::kDrawable);
  // Degrees here start at the right-hand side and grow clockwise, as y points down, so arc
  // fraction f lies at 360 * f - 90: 0.25 is 0 degrees and 0.5 is 90.
  auto on_circle = [&](float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return lit_near(static_cast<int>(std::lround(100 + 50 * std::cos(a))),
                    static_cast<int>(std::lround(100 + 50 * std::sin(a))));
  };
  EXPECT_TRUE(on_circle(5));    // just below the right-hand side
  EXPECT_TRUE(on_circle(45));
  EXPECT_TRUE(on_circle(85));   // just right of the bottom
  EXPECT_FALSE(on_circle(-45));
  EXPECT_FALSE(on_circle(135));
  EXPECT_FALSE(on_circle(180));
  EXPECT_FALSE(on_circle(270));
}

}  // namespace
}  // namespace gbavantro
