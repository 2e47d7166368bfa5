// Colour correction against values computed here from the screen models' formulas.
#include "host/window/color_lut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "host/support/reference_screen.h"

namespace gbavantro::runtime {
namespace {

// Checks the colour table from both sides: through map_rgb888 on small pictures, and directly
// through entry(), whose index packs three 5-bit channels. lookup() sends one such colour through
// as a 1x1 picture, shifting each channel up by 3, so 31 enters as 248. The expected values are
// fixed points, a separate reference calculation, or a second table built with one setting
// changed. Parsing of the screen names is covered as well, including what a refused name leaves
// behind.
std::array<std::uint8_t, 3> lookup(const ColorLut& lut, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  const std::uint8_t in[3] = {static_cast<std::uint8_t>(r << 3), static_cast<std::uint8_t>(g << 3),
                              static_cast<std::uint8_t>(b << 3)};
  std::array<std::uint8_t, 3> out{};
  lut.map_rgb888(in, out.data(), 1, 1);
  return out;
}

TEST(ScreenKindName, ExactLowerCaseNamesOnly) {
  const std::pair<const char*, ScreenKind> names[] = {{"raw", ScreenKind::kRaw}, {"unlit", ScreenKind::kUnlit},
                                                      {"frontlit", ScreenKind::kFrontlit},
                                                      {"backlit", ScreenKind::kBacklit},
                                                      {"classic", ScreenKind::kClassic}};
  for (const auto& [name, kind] : names) {
    ScreenKind got = ScreenKind::kRaw;
    EXPECT_TRUE(screen_kind_from_name(name, got)) << name;
    EXPECT_EQ(got, kind) << name;
  }
  // The near misses rule out case folding, a default for the empty name, and trimming: "raw "
  // differs from a valid name by one trailing space.
  for (const char* bad : {"Unlit", "CLASSIC", "", "lcd", "raw "}) {
    // Starts away from kRaw, so a refusal that reset the output to raw would be noticed.
    ScreenKind kept = ScreenKind::kBacklit;
    EXPECT_FALSE(screen_kind_from_name(bad, kept)) << bad;
    EXPECT_EQ(kept, ScreenKind::kBacklit) << bad;
  }
}

TEST(ColorLut, RawIsTheIdentityAndLeavesPixelsAlone) {
  const ColorLut lut(ColorSettings{ScreenKind::kRaw, -1.0, 0});
  EXPECT_TRUE(lut.identity());
  std::vector<std::uint8_t> src = {1, 2, 3, 250, 251, 252};
  std::vector<std::uint8_t> dst = {9, 9, 9, 9, 9, 9};
  lut.map_rgb888(src.data(), dst.data(), 2, 1);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9}));  // nothing written: the window uploads src
}

TEST(ColorLut, KnownPoints) {
  const ColorLut classic(ColorSettings{ScreenKind::kClassic, -1.0, 0});
  EXPECT_EQ(lookup(classic, 0, 0, 0), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(lookup(classic, 31, 31, 31), (std::array<std::uint8_t, 3>{252, 238, 242}));
  const ColorLut frontlit(ColorSettings{ScreenKind::kFrontlit, -1.0, 0});
  // Black does not stay black on these two screens: frontlit lifts it to 48 and unlit to 66, where
  // classic keeps 0.
  EXPECT_EQ(lookup(frontlit, 0, 0, 0), (std::array<std::uint8_t, 3>{48, 48, 48}));
  const ColorLut unlit(ColorSettings{ScreenKind::kUnlit, -1.0, 0});
  EXPECT_EQ(lookup(unlit, 0, 0, 0), (std::array<std::uint8_t, 3>{66, 66, 66}));
}

// Every model, every 5th colour, against the formulas written out independently in the test.
// The matrix products differ in rounding order, so a byte may differ by one at a .5 edge.
TEST(ColorLut, EveryModelMatchesTheReference) {
  const std::pair<const char*, ScreenKind> models[] = {{"classic", ScreenKind::kClassic},
                                                       {"unlit", ScreenKind::kUnlit},
                                                       {"frontlit", ScreenKind::kFrontlit},
                                                       {"backlit", ScreenKind::kBacklit}};
  for (const auto& [name, kind] : models) {
    const ColorLut lut(ColorSettings{kind, -1.0, 0});
    // Red sits in bits 0-4, green in 5-9 and blue from bit 10: entry 1095 is 1024 + 2 * 32 + 7, so
    // red 7, green 2, blue 1. Since 5 shares no factor with 32, the stride still reaches every red
    // level. Blue is taken without a mask, which holds while the index stays within 15 bits.
    for (std::uint32_t c = 0; c < kColorLutEntries; c += 5) {
      const auto want = testing::reference_screen(name, c & 31, (c >> 5) & 31, c >> 10);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(lut.entry(c)[k], want[k], 1) << name << " " << c << " " << k;
    }
  }
}

TEST(ColorLut, StrengthAboveOneActsAsOne) {
  const ColorLut two(ColorSettings{ScreenKind::kUnlit, 2.0, 0});
  const ColorLut one(ColorSettings{ScreenKind::kUnlit, 1.0, 0});
  // A negative strength is not clamped to a bound as 2.0 is; it selects another strength, and for
  // this screen the table must differ from the one at full strength.
  const ColorLut fallback(ColorSettings{ScreenKind::kUnlit, -1.0, 0});
  // Compares the whole table, not one colour: the entries lie back to back, so kColorLutBytes from
  // entry 0 spans them all.
  EXPECT_TRUE(std::equal(two.entry(0), two.entry(0) + kColorLutBytes, one.entry(0)));
  EXPECT_FALSE(std::equal(two.entry(0), two.entry(0) + kColorLutBytes, fallback.entry(0)));
}

TEST(ColorLut, LowThreeBitsDoNotMatterAndEmptyPicturesWriteNothing) {
  const ColorLut lut(ColorSettings{ScreenKind::kBacklit, -1.0, 0});
  const std::uint8_t a[3] = {0x80, 0x40, 0x20};
  // Each byte differs from its partner in a[] only below bit 3: 0x80 and 0x87 both give level 16,
  // 0x40 and 0x47 give 8, 0x20 and 0x27 give 4.
  const std::uint8_t b[3] = {0x87, 0x47, 0x27};
  std::uint8_t out_a[3] = {};
  std::uint8_t out_b[3] = {};
  lut.map_rgb888(a, out_a, 1, 1);
  lut.map_rgb888(b, out_b, 1, 1);
  EXPECT_TRUE(std::equal(out_a, out_a + 3, out_b));
  std::uint8_t untouched[3] = {1, 2, 3};
  lut.map_rgb888(a, untouched, 0, 5);
  // Two negative sides multiply to one pixel, so a check on the product alone would let this
  // picture through.
  lut.map_rgb888(a, untouched, -1, -1);
  EXPECT_EQ(untouched[0], 1);
}

TEST(ColorLut, DisplayP3TargetDiffersFromSrgb) {
  const ColorLut srgb(ColorSettings{ScreenKind::kBacklit, -1.0, 0});
  const ColorLut p3(ColorSettings{ScreenKind::kBacklit, -1.0, 1});
  EXPECT_FALSE(std::equal(srgb.entry(0), srgb.entry(0) + kColorLutBytes, p3.entry(0)));
}

}  // namespace
}  // namespace gbavantro::runtime
