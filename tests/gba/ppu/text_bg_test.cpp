// Text backgrounds: every map size with scrolling and wrap, 16 and 256 colours, flips, and the
// transparent texels. Expected pictures come from a per-pixel model written here from the
// hardware's addressing rules, not from the compositor.
#include <gtest/gtest.h>

#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint32_t kCharBase = 0x4000;  // character block 1
constexpr std::uint32_t kScreenBase = 0xC000;  // screen block 24

// Fills the map with pseudo-random entries (tile 0..63, flips, banks) and the tiles with
// pseudo-random texels, a few of them transparent.
void fill_scene(Scene& s, bool colors256) {
  std::uint32_t seed = 1;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (std::uint32_t e = 0; e < 4096; ++e) {
    const std::uint16_t entry = static_cast<std::uint16_t>((next() & 63) | (next() & 0x0C00) | ((next() & 15) << 12));
    s.vram16(kScreenBase + 2 * e, entry);
  }
  const std::uint32_t bytes = colors256 ? 64 * 64 : 64 * 32;
  for (std::uint32_t i = 0; i < bytes; ++i) s.vram[kCharBase + i] = static_cast<std::uint8_t>(next());
  for (std::uint32_t i = 0; i < 256; ++i) s.bg_color(i, static_cast<std::uint16_t>(next() & 0x7FFF));
  s.bg_color(0, bgr(3, 5, 7));
}

// The picture one text background gives, straight from the addressing rules.
Rgb model_text_pixel(const Scene& s, int size, bool colors256, std::uint32_t hofs, std::uint32_t vofs,
                     int px, int py) {
  const std::uint32_t w = (size & 1) ? 512 : 256;
  const std::uint32_t h = (size & 2) ? 512 : 256;
  const std::uint32_t x = (hofs + px) % w;
  const std::uint32_t y = (vofs + py) % h;
  // Screen blocks of 32 x 32 entries: left-right, then top-bottom.
  std::uint32_t block = x / 256;
  if (y >= 256) block += w == 512 ? 2 : 1;
  const std::uint32_t at = kScreenBase + block * 2048 + ((y % 256) / 8) * 64 + ((x % 256) / 8) * 2;
  const std::uint32_t entry = s.vram[at] | (s.vram[at + 1] << 8);
  std::uint32_t col = x % 8, row = y % 8;
  if (entry & 0x400) col = 7 - col;
  if (entry & 0x800) row = 7 - row;
  const std::uint32_t tile = entry & 0x3FF;
  std::uint32_t index;
  if (colors256) {
    index = s.vram[kCharBase + tile * 64 + row * 8 + col];
  } else {
    const std::uint8_t b = s.vram[kCharBase + tile * 32 + row * 4 + col / 2];
    const std::uint32_t nibble = (col & 1) ? b >> 4 : b & 15;
    index = nibble == 0 ? 0 : (entry >> 12) * 16 + nibble;
  }
  const std::uint32_t palette_index = index;  // 0 shows the backdrop, palette entry 0 as well
  return rgb(static_cast<std::uint16_t>(s.pal[2 * palette_index] | (s.pal[2 * palette_index + 1] << 8)));
}

struct TextCase {
  int size;
  bool colors256;
  std::uint16_t hofs;
  std::uint16_t vofs;
};

class TextBackground : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextBackground, MatchesTheAddressingModelOnEveryPixel) {
  const TextCase c = GetParam();
  Scene s;
  fill_scene(s, c.colors256);
  s.reg16(BG0CNT, static_cast<std::uint16_t>((1 << 2) | (c.colors256 ? 0x80 : 0) | (24 << 8) | (c.size << 14)));
  // Only the low 9 bits of the scroll registers count.
  s.reg16(BG0HOFS, c.hofs);
  s.reg16(BG0VOFS, c.vofs);
  s.dispcnt = 0x0100;  // mode 0, BG0
  for (int y : {0, 1, 7, 8, 95, 159}) {
    const auto row = s.line(y);
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(row[x], model_text_pixel(s, c.size, c.colors256, c.hofs & 0x1FF, c.vofs & 0x1FF, x, y))
          << "x " << x << " y " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    SizesScrollsAndDepths, TextBackground,
    ::testing::Values(TextCase{0, false, 0, 0}, TextCase{0, false, 250, 200},  // 256 x 256 wraps
                      TextCase{1, false, 400, 100},                            // 512 x 256
                      TextCase{2, false, 30, 380},                             // 256 x 512
                      TextCase{3, false, 300, 450},                            // 512 x 512, all blocks
                      TextCase{3, false, 0xFE05, 0xFFFF},                      // upper bits ignored
                      TextCase{0, true, 3, 5}, TextCase{3, true, 505, 500}));

TEST(TextBackgroundEdges, TransparentNibbleShowsTheLayerBehindNotBankColourZero) {
  Scene s;
  // BG0 (priority 0): tile 1 with only texel 0 opaque, palette bank 2 whose colour 0 is bright.
  s.texel4(0, 1, 0, 0, 3);
  s.vram16(0x8000, 0x2001);  // map entry: tile 1, bank 2
  s.bg_color(2 * 16, bgr(31, 31, 31));
  s.bg_color(2 * 16 + 3, bgr(31, 0, 0));
  s.reg16(BG0CNT, 16 << 8);
  // BG1 (priority 1): solid tile 2 in green everywhere.
  s.solid_tile4(0, 2, 1);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8800 + 2 * e, 0x0002);
  s.bg_color(1, bgr(0, 31, 0));
  s.reg16(BG1CNT, 1 | (17 << 8));
  s.dispcnt = 0x0300;
  const auto row = s.line(0);
  EXPECT_EQ(row[0], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(row[1], rgb(bgr(0, 31, 0)));
  EXPECT_EQ(row[8], rgb(bgr(0, 31, 0)));
}

TEST(TextBackgroundEdges, TwoFiftySixColourTexelsPastVideoRamAreTransparent) {
  Scene s;
  // Character block 3 (0xC000) + tile 1023 * 64 reaches 0x1BFC0: past the 96 KiB.
  s.reg16(BG0CNT, 0x80 | (3 << 2) | (0 << 8));
  for (int e = 0; e < 1024; ++e) s.vram16(2 * e, 1023);
  s.bg_color(0, bgr(0, 0, 31));
  s.dispcnt = 0x0100;
  const auto row = s.line(0);
  for (int x = 0; x < kWidth; ++x) ASSERT_EQ(row[x], rgb(bgr(0, 0, 31)));
}

TEST(TextBackgroundEdges, ForcedBlankIsWhiteAndNoLayerShowsTheBackdrop) {
  Scene s;
  s.bg_color(0, bgr(9, 10, 11));
  s.dispcnt = 0x0000;
  for (const Rgb& p : s.line(42)) ASSERT_EQ(p, rgb(bgr(9, 10, 11)));
  s.dispcnt = 0x0F80;  // forced blank wins over everything
  for (const Rgb& p : s.line(42)) ASSERT_EQ(p, (Rgb{255, 255, 255}));
}

TEST(TextBackgroundEdges, ModesSixAndSevenShowNoBackground) {
  Scene s;
  s.solid_tile4(0, 0, 1);
  s.bg_color(1, bgr(31, 0, 0));
  s.bg_color(0, bgr(0, 0, 9));
  for (std::uint16_t mode : {6, 7}) {
    s.dispcnt = static_cast<std::uint16_t>(0x0F00 | mode);
    EXPECT_EQ(s.line(0)[0], rgb(bgr(0, 0, 9))) << "mode " << mode;
  }
}

TEST(TextBackgroundEdges, LowerBackgroundNumberWinsAtEqualPriority) {
  Scene s;
  s.solid_tile4(0, 1, 1);
  s.solid_tile4(0, 2, 2);
  for (int e = 0; e < 1024; ++e) {
    s.vram16(0x8000 + 2 * e, 1);  // BG0 map, block 16
    s.vram16(0x8800 + 2 * e, 2);  // BG3 map, block 17
  }
  s.bg_color(1, bgr(31, 0, 0));
  s.bg_color(2, bgr(0, 31, 0));
  s.reg16(BG0CNT, 2 | (16 << 8));
  s.reg16(BG3CNT, 2 | (17 << 8));
  s.dispcnt = 0x0900;
  EXPECT_EQ(s.line(0)[0], rgb(bgr(31, 0, 0)));
  s.reg16(BG3CNT, 1 | (17 << 8));  // BG3 now nearer
  EXPECT_EQ(s.line(0)[0], rgb(bgr(0, 31, 0)));
}

}  // namespace
