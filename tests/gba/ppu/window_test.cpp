// Windows 0 and 1, the object window and the outside: which layers each pixel shows. Edges wrap
// as the console's do, pinned here case by case.
#include <gtest/gtest.h>

#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint16_t kRed = bgr(31, 0, 0);
constexpr std::uint16_t kBackdrop = bgr(0, 0, 12);

// BG0 solid red everywhere; the windows decide where it shows.
Scene red_plane() {
  Scene s;
  s.solid_tile4(0, 1, 1);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8000 + 2 * e, 1);
  s.bg_color(1, kRed);
  s.bg_color(0, kBackdrop);
  s.reg16(BG0CNT, 16 << 8);
  return s;
}

struct WindowCase {
  const char* what;
  std::uint8_t left, right, top, bottom;
  int line;
  int first_x, end_x;  // expected span of BG0 on that line; first_x == end_x: none
  int wrap_end_x = 0;  // and 0..wrap_end_x-1 where the span wraps
};

class WindowZeroEdges : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowZeroEdges, ShowBg0OnlyInsideTheSpan) {
  const WindowCase c = GetParam();
  Scene s = red_plane();
  s.reg16(WIN0H, static_cast<std::uint16_t>((c.left << 8) | c.right));
  s.reg16(WIN0V, static_cast<std::uint16_t>((c.top << 8) | c.bottom));
  s.reg16(WININ, 0x0001);   // inside: BG0
  s.reg16(WINOUT, 0x0000);  // outside: nothing
  s.dispcnt = 0x2100;
  const auto row = s.line(static_cast<std::uint32_t>(c.line));
  for (int x = 0; x < kWidth; ++x) {
    const bool inside = (x >= c.first_x && x < c.end_x) || x < c.wrap_end_x;
    ASSERT_EQ(row[x], rgb(inside ? kRed : kBackdrop)) << c.what << ", x " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WindowZeroEdges,
    ::testing::Values(
        WindowCase{"plain box, left edge inclusive, right exclusive", 10, 20, 5, 50, 5, 10, 20},
        WindowCase{"line equal to bottom is outside", 10, 20, 5, 50, 50, 0, 0},
        WindowCase{"line above top is outside", 10, 20, 5, 50, 4, 0, 0},
        WindowCase{"bottom below top: top to 159", 0, 240, 100, 20, 150, 0, 240},
        WindowCase{"bottom below top: wraps to the lines above bottom", 0, 240, 100, 20, 10, 0, 240},
        WindowCase{"bottom below top: the line at bottom is outside", 0, 240, 100, 20, 20, 0, 0},
        WindowCase{"bottom below top: between bottom and top is outside", 0, 240, 100, 20, 60, 0, 0},
        WindowCase{"bottom above 160 counts to the end", 0, 240, 30, 200, 159, 0, 240},
        WindowCase{"right beyond 240 spans to 239", 200, 250, 0, 160, 0, 200, 240},
        WindowCase{"right left of left spans left to 239 and wraps to 0..right-1", 200, 30, 0, 160, 0, 200, 240, 30},
        WindowCase{"left beyond 240 with right left of it covers 0..right-1", 250, 30, 0, 160, 0, 0, 0, 30},
        WindowCase{"empty span when left equals right", 50, 50, 0, 160, 0, 50, 50}));

TEST(Windows, WindowZeroWinsOverWindowOneWhereTheyOverlap) {
  Scene s = red_plane();
  s.reg16(WIN0H, (0 << 8) | 100);
  s.reg16(WIN0V, (0 << 8) | 160);
  s.reg16(WIN1H, (50 << 8) | 150);
  s.reg16(WIN1V, (0 << 8) | 160);
  s.reg16(WININ, 0x0100);   // window 0: nothing; window 1: BG0
  s.reg16(WINOUT, 0x0001);  // outside: BG0
  s.dispcnt = 0x6100;
  const auto row = s.line(0);
  EXPECT_EQ(row[60], rgb(kBackdrop));   // window 0
  EXPECT_EQ(row[120], rgb(kRed));       // window 1 only
  EXPECT_EQ(row[200], rgb(kRed));       // outside
}

TEST(Windows, ObjectWindowSpriteGovernsItsPixelsAndIsNeverDrawn) {
  Scene s = red_plane();
  // Sprite 0: 8 x 8 object-window sprite at x 10, opaque texels only; sprite 1: a visible
  // sprite over the same pixels in green.
  for (int i = 0; i < 32; ++i) s.vram[0x10000 + 32 + i] = 0x11;
  s.obj_color(1, bgr(0, 31, 0));
  s.hide_all_sprites();
  s.sprite(0, 0x0800 | 0, 10, 1);  // mode 2 (object window), y 0, x 10, tile 1
  s.sprite(1, 0x0000 | 0, 10, 1);  // normal, same place
  s.reg16(WINOUT, 0x1001 | 0x0000);  // outside: BG0 only; object window: sprites only
  s.dispcnt = static_cast<std::uint16_t>(0x8000 | 0x1000 | 0x0100 | 0x0040);
  const auto row = s.line(3);
  for (int x = 0; x < kWidth; ++x) {
    const bool obj_window = x >= 10 && x < 18;
    ASSERT_EQ(row[x], rgb(obj_window ? bgr(0, 31, 0) : kRed)) << "x " << x;
  }
}

TEST(Windows, TheEffectBitOfTheWindowGatesBrightening) {
  Scene s = red_plane();
  s.reg16(WIN0H, (0 << 8) | 120);
  s.reg16(WIN0V, (0 << 8) | 160);
  s.reg16(WININ, 0x0021);   // window 0: BG0 with effects
  s.reg16(WINOUT, 0x0001);  // outside: BG0 without effects
  s.reg16(BLDCNT, 0x0001 | (2 << 6));
  s.reg16(BLDY, 16);
  s.dispcnt = 0x2100;
  const auto row = s.line(0);
  EXPECT_EQ(row[119], rgb(bgr(31, 31, 31)));
  EXPECT_EQ(row[120], rgb(kRed));
}

}  // namespace
