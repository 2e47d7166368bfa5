// Affine and bitmap backgrounds: rotation/scaling walks, reference points with the sign in bit
// 27, wrap and no-wrap, and the three bitmap modes. Expected pixels are computed here from the
// texture-walk formula.
#include <gtest/gtest.h>

#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint16_t kBackdrop = bgr(1, 2, 3);

// A 128 x 128 affine plane (screen block 8, character block 0) whose texel at (tx, ty) has
// palette index 1 + (tx / 8 + 3 * (ty / 8)) % 200 in its top-left texel... every texel of a tile
// takes the tile's index except texel (7, 7), which is transparent.
void fill_affine_plane(Scene& s, int side) {
  const int cells = side / 8;
  for (int t = 0; t < 256; ++t) {
    for (int i = 0; i < 64; ++i) s.vram[t * 64 + i] = static_cast<std::uint8_t>(t == 0 ? 0 : t);
    s.vram[t * 64 + 63] = 0;
  }
  for (int cy = 0; cy < cells; ++cy) {
    for (int cx = 0; cx < cells; ++cx) s.vram[0x4000 + cy * cells + cx] = static_cast<std::uint8_t>(1 + (cx + 3 * cy) % 200);
  }
  for (int i = 1; i < 256; ++i) s.bg_color(i, static_cast<std::uint16_t>((i * 97) & 0x7FFF));
  s.bg_color(0, kBackdrop);
}

Rgb model_affine(const Scene& s, int side, bool wrap, std::int32_t x0, std::int32_t y0, std::int32_t pa,
                 std::int32_t pc, int i) {
  std::int32_t tx = (x0 + i * pa) >> 8;
  std::int32_t ty = (y0 + i * pc) >> 8;
  if (wrap) {
    tx = ((tx % side) + side) % side;
    ty = ((ty % side) + side) % side;
  } else if (tx < 0 || ty < 0 || tx >= side || ty >= side) {
    return rgb(kBackdrop);
  }
  const int tile = s.vram[0x4000 + (ty / 8) * (side / 8) + tx / 8];
  const int index = s.vram[tile * 64 + (ty % 8) * 8 + tx % 8];
  if (index == 0) return rgb(kBackdrop);
  return rgb(static_cast<std::uint16_t>(s.pal[2 * index] | (s.pal[2 * index + 1] << 8)));
}

struct AffineCase {
  int size_bits;
  bool wrap;
  std::uint32_t x_reg;  // raw 28-bit register value
  std::uint32_t y_reg;
  std::int16_t pa, pb, pc, pd;
};

class AffineBackground : public ::testing::TestWithParam<AffineCase> {};

TEST_P(AffineBackground, MatchesTheTextureWalk) {
  const AffineCase c = GetParam();
  const int side = 128 << c.size_bits;
  Scene s;
  fill_affine_plane(s, side);
  s.reg16(BG2CNT, static_cast<std::uint16_t>((8 << 8) | (c.wrap ? 0x2000 : 0) | (c.size_bits << 14)));
  s.reg16(BG2PA, static_cast<std::uint16_t>(c.pa));
  s.reg16(BG2PB, static_cast<std::uint16_t>(c.pb));
  s.reg16(BG2PC, static_cast<std::uint16_t>(c.pc));
  s.reg16(BG2PD, static_cast<std::uint16_t>(c.pd));
  s.reg32(BG2X, c.x_reg);
  s.reg32(BG2Y, c.y_reg);
  s.dispcnt = 0x0401;  // mode 1, BG2
  // The reference registers are 28-bit two's complement: bit 27 is the sign.
  auto sx = [](std::uint32_t v) { return static_cast<std::int32_t>(v << 4) >> 4; };
  for (int y : {0, 33, 159}) {
    const auto row = s.line(y);
    const std::int32_t x0 = sx(c.x_reg) + y * c.pb;
    const std::int32_t y0 = sx(c.y_reg) + y * c.pd;
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(row[x], model_affine(s, side, c.wrap, x0, y0, c.pa, c.pc, x)) << "x " << x << " y " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    WalksAndEdges, AffineBackground,
    ::testing::Values(
        AffineCase{0, false, 0, 0, 256, 0, 0, 256},                          // identity, plane ends at 128
        AffineCase{0, true, 0, 0, 256, 0, 0, 256},                           // identity, wraps
        AffineCase{1, false, 0x0FFFF000, 0x0FFFF800, 256, 0, 0, 256},        // negative start (bit 27)
        AffineCase{1, true, 0x0FFFF000, 0x0FFFF800, 256, 0, 0, 256},        // same point wraps to 255
        AffineCase{2, true, 100 << 8, 50 << 8, 181, -181, 181, 181},         // rotated 45 degrees
        AffineCase{3, false, 0x00012345, 0x00054321, 128, 37, -64, 300},     // scaled and sheared
        AffineCase{0, false, 0xF0000000 | (5 << 8), 3 << 8, -256, 0, 0, -256}));  // bits 28-31 ignored

TEST(AffineBackgroundEdges, NegativePointWithoutWrapIsTransparentWithWrapItIsSideMinusOne) {
  Scene s;
  fill_affine_plane(s, 128);
  s.reg16(BG2PA, 256);
  s.reg16(BG2PD, 256);
  s.reg32(BG2X, 0x0FFFFF00);  // -1.0
  s.reg32(BG2Y, 0);
  s.reg16(BG2CNT, 8 << 8);
  s.dispcnt = 0x0401;
  EXPECT_EQ(s.line(0)[0], rgb(kBackdrop));
  s.reg16(BG2CNT, (8 << 8) | 0x2000);
  const int tile = s.vram[0x4000 + 127 / 8];
  EXPECT_EQ(s.line(0)[0], rgb(static_cast<std::uint16_t>(s.pal[2 * tile] | (s.pal[2 * tile + 1] << 8))));
}

TEST(AffineBackgroundEdges, ModeTwoDrawsBothAffineLayers) {
  Scene s;
  fill_affine_plane(s, 128);
  s.reg16(BG2PA, 256);
  s.reg16(BG2PD, 256);
  s.reg16(0x30, 256);  // BG3PA
  s.reg16(0x36, 256);  // BG3PD
  s.reg16(BG2CNT, 1 | (8 << 8));
  s.reg16(BG3CNT, 0 | (8 << 8));
  s.reg32(BG3X, 200 << 8);  // BG3 starts outside its plane: transparent, BG2 shows through
  s.dispcnt = 0x0C02;
  EXPECT_EQ(s.line(0)[0], model_affine(s, 128, false, 0, 0, 256, 0, 0));
}

// Bitmap modes: expected picture taken straight from the bitmap bytes.
TEST(BitmapBackground, ModeThreeIsDirectColourAndColourZeroIsOpaque) {
  Scene s;
  s.bg_color(0, bgr(31, 31, 0));
  for (int x = 0; x < kWidth; ++x) s.vram16((10 * 240 + x) * 2, static_cast<std::uint16_t>(x * 131 & 0x7FFF));
  s.vram16((10 * 240 + 5) * 2, 0);
  s.reg16(BG2PA, 256);
  s.reg16(BG2PD, 256);
  s.dispcnt = 0x0403;
  const auto row = s.line(10);
  for (int x = 0; x < kWidth; ++x) ASSERT_EQ(row[x], rgb(static_cast<std::uint16_t>(x == 5 ? 0 : x * 131 & 0x7FFF)));
}

TEST(BitmapBackground, ModeFourPagesAndTransparentIndexZero) {
  Scene s;
  s.bg_color(0, kBackdrop);
  s.bg_color(7, bgr(31, 0, 0));
  s.bg_color(9, bgr(0, 31, 0));
  s.vram[3 * 240 + 4] = 7;
  s.vram[0xA000 + 3 * 240 + 4] = 9;
  s.reg16(BG2PA, 256);
  s.reg16(BG2PD, 256);
  s.dispcnt = 0x0404;
  auto row = s.line(3);
  EXPECT_EQ(row[4], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(row[5], rgb(kBackdrop));
  s.dispcnt = 0x0414;  // second page
  EXPECT_EQ(s.line(3)[4], rgb(bgr(0, 31, 0)));
}

TEST(BitmapBackground, ModeFiveIsA160By128PictureInTheCorner) {
  Scene s;
  s.bg_color(0, kBackdrop);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) s.vram16(0xA000 + (y * 160 + x) * 2, bgr(x % 32, y % 32, 9));
  s.reg16(BG2PA, 256);
  s.reg16(BG2PD, 256);
  s.dispcnt = 0x0415;  // mode 5, second page
  auto row = s.line(127);
  EXPECT_EQ(row[0], rgb(bgr(0, 127 % 32, 9)));
  EXPECT_EQ(row[159], rgb(bgr(159 % 32, 127 % 32, 9)));
  EXPECT_EQ(row[160], rgb(kBackdrop));
  EXPECT_EQ(s.line(128)[0], rgb(kBackdrop));
}

}  // namespace
