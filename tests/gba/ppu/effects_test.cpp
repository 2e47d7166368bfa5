// Colour effects: alpha blending, brightness up and down, and which layers take part. Expected
// colours are computed here from the blend formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

// BG0 (priority 0) solid colour `upper`, BG1 (priority 1) solid colour `lower`.
Scene two_planes(std::uint16_t upper, std::uint16_t lower) {
  Scene s;
  s.solid_tile4(0, 1, 1);
  s.solid_tile4(0, 2, 2);
  for (int e = 0; e < 1024; ++e) {
    s.vram16(0x8000 + 2 * e, 1);
    s.vram16(0x8800 + 2 * e, 2);
  }
  s.bg_color(1, upper);
  s.bg_color(2, lower);
  s.reg16(BG0CNT, 16 << 8);
  s.reg16(BG1CNT, 1 | (17 << 8));
  s.dispcnt = 0x0300;
  return s;
}

// The blend formula: 5-bit red and blue, 6-bit green whose low bit is bit 15 of the colour.
Rgb expected_blend(std::uint16_t a, std::uint16_t b, unsigned eva, unsigned evb) {
  auto ch = [&](unsigned x, unsigned y, unsigned max) { return std::min(max, (x * eva + y * evb + 8) >> 4); };
  auto g6 = [](std::uint16_t c) { return (((c >> 5) & 31u) << 1) | (c >> 15); };
  const unsigned r = ch(a & 31, b & 31, 31);
  const unsigned g = ch(g6(a), g6(b), 63) >> 1;
  const unsigned bl = ch((a >> 10) & 31, (b >> 10) & 31, 31);
  return rgb(bgr(r, g, bl));
}

struct BlendCase {
  std::uint16_t upper, lower;
  unsigned eva, evb;
};

class AlphaBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(AlphaBlend, FirstTargetOverSecondTargetFollowsTheFormula) {
  const BlendCase c = GetParam();
  Scene s = two_planes(c.upper, c.lower);
  s.reg16(BLDCNT, 0x0001 | (1 << 6) | (0x02 << 8));  // BG0 over BG1
  s.reg16(BLDALPHA, static_cast<std::uint16_t>(c.eva | (c.evb << 8)));
  const unsigned eva = std::min(c.eva & 31, 16u), evb = std::min(c.evb & 31, 16u);
  EXPECT_EQ(s.line(0)[0], expected_blend(c.upper, c.lower, eva, evb));
}

INSTANTIATE_TEST_SUITE_P(
    Coefficients, AlphaBlend,
    ::testing::Values(BlendCase{bgr(31, 0, 0), bgr(0, 31, 0), 8, 8},
                      BlendCase{bgr(20, 20, 20), bgr(20, 20, 20), 16, 16},     // saturates at 31
                      BlendCase{bgr(3, 7, 11), bgr(29, 1, 17), 5, 11},
                      BlendCase{bgr(3, 7, 11) | 0x8000, bgr(29, 1, 17), 9, 9},  // bit 15 feeds green
                      BlendCase{bgr(10, 10, 10), bgr(30, 30, 30), 31, 20}));   // clamped to 16

TEST(ColourEffects, BlendOverALayerThatIsNotASecondTargetShowsTheUpperLayer) {
  Scene s = two_planes(bgr(31, 0, 0), bgr(0, 31, 0));
  s.reg16(BLDCNT, 0x0001 | (1 << 6) | (0x04 << 8));  // second target BG2 only
  s.reg16(BLDALPHA, 16 | (16 << 8));
  EXPECT_EQ(s.line(0)[0], rgb(bgr(31, 0, 0)));
}

TEST(ColourEffects, BrightenAndDarkenUseTheirOwnRounding) {
  struct Case {
    unsigned mode, evy;
    std::uint16_t color;
    Rgb expected;
  };
  const Case cases[] = {
      // Brightening 0 with EVY 8: (31 * 8 + 8) >> 4 = 16; green as 6 bits: (63 * 8 + 8) >> 4 = 32.
      {2, 8, bgr(0, 0, 0), rgb(bgr(16, 16, 16))},
      // Darkening 31 with EVY 16: 31 - ((31 * 16 + 7) >> 4) = 0.
      {3, 16, bgr(31, 31, 31), rgb(bgr(0, 0, 0))},
      // Darkening 10 with EVY 5: 10 - ((50 + 7) >> 4) = 7; green 20 -> 20 - ((100 + 7) >> 4) = 14.
      {3, 5, bgr(10, 10, 10), rgb(bgr(7, 7, 7))},
      // EVY 0 leaves the colour alone; EVY above 16 counts as 16.
      {2, 0, bgr(5, 6, 7), rgb(bgr(5, 6, 7))},
      {2, 31, bgr(5, 6, 7), rgb(bgr(31, 31, 31))},
  };
  for (const Case& c : cases) {
    Scene s = two_planes(c.color, bgr(1, 1, 1));
    s.reg16(BLDCNT, static_cast<std::uint16_t>(0x0001 | (c.mode << 6)));
    s.reg16(BLDY, static_cast<std::uint16_t>(c.evy));
    EXPECT_EQ(s.line(0)[0], c.expected) << "mode " << c.mode << " evy " << c.evy;
  }
}

TEST(ColourEffects, BackdropAsFirstTargetBrightensToWhite) {
  Scene s;
  s.bg_color(0, bgr(4, 9, 2));
  s.reg16(BLDCNT, 0x0020 | (2 << 6));
  s.reg16(BLDY, 16);
  for (const Rgb& p : s.line(7)) ASSERT_EQ(p, (Rgb{255, 255, 255}));
}

TEST(ColourEffects, BrightnessSkipsLayersThatAreNotFirstTargets) {
  Scene s = two_planes(bgr(12, 12, 12), bgr(1, 1, 1));
  s.reg16(BLDCNT, 0x0002 | (2 << 6));  // BG1 is the first target, BG0 is in front
  s.reg16(BLDY, 16);
  EXPECT_EQ(s.line(0)[0], rgb(bgr(12, 12, 12)));
}

}  // namespace
