// The launcher window's fitting, placement and metrics rules as tables, without a display.
#include <gtest/gtest.h>

#include "launcher/core/launcher_geometry.h"

namespace {

using namespace launcher_geometry;

// The room is the usable size less 64 on each axis, and one factor shrinks both sides to keep the
// proportions. For 1280x720 the height decides: 656/880 is about 0.745, and 1100 times that is
// 820.
TEST(LauncherGeometry, CreationSizeFitsTheUsableBounds) {
  struct Case {
    Size bounds;
    Size want;
  };
  const Case cases[] = {
      {{1280, 720}, {820, 656}},    // room 1216x656, f = 656/880
      {{1024, 600}, {820, 536}},    // fitted 670x536: width raised to 820, height below 600 kept
      {{1920, 1080}, {1100, 880}},  // fits
      {{800, 600}, {670, 536}},     // room 736x536: no room for 820
      {{60, 40}, {1100, 880}},      // no room at all
  };
  for (const Case& c : cases) {
    const Size got = creation_size({1100, 880}, c.bounds, std::nullopt);
    EXPECT_EQ(got.w, c.want.w) << c.bounds.w << "x" << c.bounds.h;
    EXPECT_EQ(got.h, c.want.h) << c.bounds.w << "x" << c.bounds.h;
  }
  // Unknown bounds leave the wanted size as it is. A forced scale multiplies it and ignores the
  // bounds, so 2200x1760 is correct even on a 1280x720 screen.
  EXPECT_EQ(creation_size({1100, 880}, std::nullopt, std::nullopt).w, 1100);
  const Size forced = creation_size({1100, 880}, Size{1280, 720}, 2.0f);
  EXPECT_EQ(forced.w, 2200);
  EXPECT_EQ(forced.h, 1760);
}

TEST(LauncherGeometry, SwitchValuesOutsideTheirRulesAreIgnored) {
  const std::pair<const char*, bool> bounds[] = {{"800x600", true}, {"0x600", false}, {"800", false},
                                                 {"x600", false},   {"", false},       {"-5x600", false}};
  for (const auto& [text, ok] : bounds) EXPECT_EQ(parse_usable_bounds(text).has_value(), ok) << text;
  EXPECT_EQ(parse_usable_bounds("800x600")->h, 600);
  // The value 1 is refused along with the smaller 0.5, and 5 is too large, while 1.25 and 4 are
  // accepted.
  const std::pair<const char*, bool> scales[] = {{"2", true}, {"4", true}, {"1", false}, {"0.5", false},
                                                 {"5", false}, {"", false}, {"abc", false}, {"1.25", true}};
  for (const auto& [text, ok] : scales) EXPECT_EQ(parse_force_scale(text).has_value(), ok) << text;
}

TEST(LauncherGeometry, PlacementLimitsToTheRoomAndMaximizes) {
  // The frame takes 30 above and 2 on each other side, and a margin of 32 is kept free. That
  // leaves 656 units of height for a window that wants 880, so it is limited and maximized; the
  // 1244 units of width are enough.
  const Placement big = place({1100, 880}, 1.0f, {0, 0, 1280, 720}, {30, 2, 2, 2});
  EXPECT_TRUE(big.maximize);
  EXPECT_EQ(big.rect.w, 1100);
  EXPECT_EQ(big.rect.h, 720 - 30 - 2 - 32);
  EXPECT_EQ(big.rect.y, 30 + 16);  // centred: the 32-unit margin split above and below
  const Placement fits = place({800, 600}, 1.0f, {100, 0, 1920, 1080}, {});
  EXPECT_FALSE(fits.maximize);
  EXPECT_EQ(fits.rect.x, 100 + (1920 - 800) / 2);
  EXPECT_EQ(fits.rect.y, (1080 - 600) / 2);
  // The scale is applied before the fit, so 800x600 at 2 asks for 1600x1200, which this screen can
  // hold.
  const Placement scaled = place({800, 600}, 2.0f, {0, 0, 3840, 2160}, {});
  EXPECT_EQ(scaled.rect.w, 1600);
  EXPECT_EQ(scaled.rect.h, 1200);
}

TEST(LauncherGeometry, Metrics) {
  // The input gives the window's size, its size in pixels, the DPI and a forced scale. The ratio
  // is the part of the scale that the system hasn't applied itself, and the width is the window's
  // width divided by it.
  struct Case {
    const char* what;
    MetricsInput in;
    float scale, ratio;
    int width;
  };
  // At 192 DPI the scale is 2 and window and pixels are equal, so the ratio stays 2 and the width
  // is 2560 / 2 = 1280. With system scaling the pixels are already double, which leaves a ratio of
  // 1. A minimized window has no size to divide by and must still get 1.
  const Case cases[] = {
      {"96 DPI", {1100, 880, 1100, 880, 96.0f, std::nullopt}, 1.0f, 1.0f, 1100},
      {"192 DPI, unscaled window", {2560, 1600, 2560, 1600, 192.0f, std::nullopt}, 2.0f, 2.0f, 1280},
      {"system scaling", {1280, 800, 2560, 1600, 96.0f, std::nullopt}, 2.0f, 1.0f, 1280},
      {"forced", {2200, 1760, 2200, 1760, 96.0f, 2.0f}, 2.0f, 2.0f, 1100},
      {"no DPI", {800, 600, 800, 600, std::nullopt, std::nullopt}, 1.0f, 1.0f, 800},
      {"minimized", {0, 0, 0, 0, 96.0f, std::nullopt}, 1.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    const Metrics m = metrics(c.in);
    EXPECT_FLOAT_EQ(m.ui_scale, c.scale) << c.what;
    EXPECT_FLOAT_EQ(m.pixel_ratio, c.ratio) << c.what;
    EXPECT_EQ(m.width, c.width) << c.what;
  }
}

}  // namespace
