// Sprites: regular and affine (with double size), flips, 1D and 2D tile mapping, 16 and 256
// colours, screen-edge clipping, priorities and semi-transparency. Expected pixels come from a
// per-texel model written here.
#include <gtest/gtest.h>

#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint16_t kBackdrop = bgr(2, 2, 2);

// Object tiles 0..127 with a distinct, position-dependent texel pattern; palette entries 1..255
// all distinct. In 16 colours texel value is 1 + (tile + x + 2y) % 15; in 256 colours it is
// 1 + (tile * 7 + x + 8y) % 255.
void fill_object_tiles(Scene& s, bool colors256) {
  for (int t = 0; t < 256; ++t) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (colors256) {
          if (t % 2 == 0 && t < 254) s.vram[0x10000 + t * 32 + y * 8 + x] = static_cast<std::uint8_t>(1 + (t * 7 + x + 8 * y) % 255);
        } else {
          s.texel4(0x10000, static_cast<std::uint32_t>(t), x, y, static_cast<std::uint8_t>(1 + (t + x + 2 * y) % 15));
        }
      }
    }
  }
  for (int i = 1; i < 256; ++i) s.obj_color(static_cast<std::uint32_t>(i), static_cast<std::uint16_t>((i * 331) & 0x7FFF));
  s.bg_color(0, kBackdrop);
}

std::uint16_t obj_pal(const Scene& s, std::uint32_t index) {
  return static_cast<std::uint16_t>(s.pal[0x200 + 2 * index] | (s.pal[0x200 + 2 * index + 1] << 8));
}

// Texel (u, v) of a w-wide sprite starting at `tile`, in object palette terms (0: clear).
std::uint32_t model_texel(const Scene& s, std::uint32_t tile, int w, bool colors256, bool one_d,
                          std::uint32_t bank, int u, int v) {
  const int bx = u / 8, by = v / 8;
  std::uint32_t t;
  if (one_d) t = tile + (colors256 ? 2 : 1) * (by * (w / 8) + bx);
  else t = tile + by * 32 + (colors256 ? 2 : 1) * bx;
  if (colors256) return s.vram[0x10000 + t * 32 + (v % 8) * 8 + u % 8];
  const std::uint8_t b = s.vram[0x10000 + t * 32 + (v % 8) * 4 + (u % 8) / 2];
  const std::uint32_t nibble = (u & 1) ? b >> 4 : b & 15;
  return nibble == 0 ? 0 : bank * 16 + nibble;
}

struct RegularCase {
  const char* what;
  int shape, size;
  int x, y;  // screen position (x may be negative, y as OAM stores it)
  bool hflip, vflip, colors256, one_d;
};

class RegularSprite : public ::testing::TestWithParam<RegularCase> {};

TEST_P(RegularSprite, MatchesTheTexelModelOnEveryLine) {
  const RegularCase c = GetParam();
  static const int kW[3][4] = {{8, 16, 32, 64}, {16, 32, 32, 64}, {8, 8, 16, 32}};
  static const int kH[3][4] = {{8, 16, 32, 64}, {8, 8, 16, 32}, {16, 32, 32, 64}};
  const int w = kW[c.shape][c.size], h = kH[c.shape][c.size];
  Scene s;
  fill_object_tiles(s, c.colors256);
  s.hide_all_sprites();
  const std::uint32_t tile = c.colors256 ? 4 : 3, bank = 5;
  s.sprite(9, static_cast<std::uint16_t>((c.y & 0xFF) | (c.colors256 ? 0x2000 : 0) | (c.shape << 14)),
           static_cast<std::uint16_t>((c.x & 0x1FF) | (c.hflip ? 0x1000 : 0) | (c.vflip ? 0x2000 : 0) | (c.size << 14)),
           static_cast<std::uint16_t>(tile | (bank << 12)));
  s.dispcnt = static_cast<std::uint16_t>(0x1000 | (c.one_d ? 0x40 : 0));
  const int top = (c.y & 0xFF) >= 160 ? (c.y & 0xFF) - 256 : (c.y & 0xFF);
  const int left = (c.x & 0x100) ? (c.x & 0x1FF) - 512 : (c.x & 0x1FF);
  for (int line = 0; line < kHeight; ++line) {
    const auto row = s.line(static_cast<std::uint32_t>(line));
    for (int x = 0; x < kWidth; ++x) {
      Rgb want = rgb(kBackdrop);
      const int u0 = x - left, v0 = line - top;
      if (u0 >= 0 && u0 < w && v0 >= 0 && v0 < h) {
        const int u = c.hflip ? w - 1 - u0 : u0, v = c.vflip ? h - 1 - v0 : v0;
        const std::uint32_t index = model_texel(s, tile, w, c.colors256, c.one_d, bank, u, v);
        if (index != 0) want = rgb(obj_pal(s, index));
      }
      ASSERT_EQ(row[x], want) << c.what << ": x " << x << " line " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    ShapesFlipsAndMappings, RegularSprite,
    ::testing::Values(
        RegularCase{"8x8 plain", 0, 0, 20, 30, false, false, false, true},
        RegularCase{"32x16 2D flipped both ways", 1, 2, 100, 60, true, true, false, false},
        RegularCase{"16x32 1D 256 colours", 2, 2, 50, 10, false, false, true, true},
        RegularCase{"64x64 2D 256 colours hflip", 0, 3, 90, 40, true, false, true, false},
        RegularCase{"straddles the left edge (x = -8)", 0, 1, 0x1F8, 70, false, false, false, true},
        RegularCase{"straddles the right edge", 1, 3, 200, 100, false, true, false, true},
        RegularCase{"y 200 with height 64 covers lines 0 to 7", 0, 3, 30, 200, false, false, false, true},
        RegularCase{"straddles the bottom", 0, 2, 10, 150, false, false, false, false}));

struct AffineCase {
  const char* what;
  bool double_size;
  std::int16_t pa, pb, pc, pd;
};

class AffineSprite : public ::testing::TestWithParam<AffineCase> {};

TEST_P(AffineSprite, MatchesTheInverseMapping) {
  const AffineCase c = GetParam();
  Scene s;
  fill_object_tiles(s, false);
  s.hide_all_sprites();
  const int w = 32, h = 16, x = 60, y = 40;  // wide, size 2
  s.sprite(3, static_cast<std::uint16_t>(y | 0x0100 | (c.double_size ? 0x0200 : 0) | (1 << 14)),
           static_cast<std::uint16_t>(x | (7 << 9) | (2 << 14)), 2);
  s.sprite_affine(7, c.pa, c.pb, c.pc, c.pd);
  s.dispcnt = 0x1040;
  const int bw = c.double_size ? 2 * w : w, bh = c.double_size ? 2 * h : h;
  for (int line = y - 2; line < y + bh + 2; ++line) {
    const auto row = s.line(static_cast<std::uint32_t>(line));
    for (int sx = 0; sx < kWidth; ++sx) {
      Rgb want = rgb(kBackdrop);
      const int cx = sx - x, cy = line - y;
      if (cx >= 0 && cx < bw && cy >= 0 && cy < bh) {
        // Texture point of box pixel (cx, cy), measured from the box centre.
        const int dx = cx - bw / 2, dy = cy - bh / 2;
        const int u = w / 2 + ((c.pa * dx + c.pb * dy) >> 8);
        const int v = h / 2 + ((c.pc * dx + c.pd * dy) >> 8);
        if (u >= 0 && u < w && v >= 0 && v < h) {
          const std::uint32_t index = model_texel(s, 2, w, false, true, 0, u, v);
          if (index != 0) want = rgb(obj_pal(s, index));
        }
      }
      ASSERT_EQ(row[sx], want) << c.what << ": x " << sx << " line " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, AffineSprite,
    ::testing::Values(AffineCase{"identity", false, 256, 0, 0, 256},
                      AffineCase{"identity in a double box", true, 256, 0, 0, 256},
                      AffineCase{"half size (scale 2 in texture space)", false, 512, 0, 0, 512},
                      AffineCase{"rotated, double box", true, 181, -181, 181, 181},
                      AffineCase{"mirrored and stretched", true, -128, 0, 0, 200}));

TEST(Sprites, DisabledAndProhibitedEntriesAreNotDrawn) {
  Scene s;
  fill_object_tiles(s, false);
  s.hide_all_sprites();
  s.sprite(0, 0x0200, 0, 1);               // bit 9 without bit 8: hidden
  s.sprite(1, 0xC000, 0, 1);               // shape 3
  s.sprite(2, 0x0C00, 0, 1);               // mode 3 (prohibited)
  s.dispcnt = 0x1040;
  for (const Rgb& p : s.line(0)) ASSERT_EQ(p, rgb(kBackdrop));
}

TEST(Sprites, BitmapModesSkipTilesBelow512) {
  Scene s;
  s.hide_all_sprites();
  for (int i = 0; i < 32; ++i) {
    s.vram[0x10000 + 100 * 32 + i] = 0x11;
    s.vram[0x10000 + 600 * 32 + i] = 0x11;
  }
  s.obj_color(1, bgr(0, 31, 0));
  s.bg_color(0, kBackdrop);
  s.sprite(0, 0, 0, 100);
  s.sprite(1, 0, 20, 600);
  s.dispcnt = 0x1043;  // mode 3, sprites, BG2 off
  const auto row = s.line(0);
  EXPECT_EQ(row[0], rgb(kBackdrop));
  EXPECT_EQ(row[20], rgb(bgr(0, 31, 0)));
  s.dispcnt = 0x1040;  // mode 0: both drawn
  EXPECT_EQ(s.line(0)[0], rgb(bgr(0, 31, 0)));
}

// Priorities: sprites against each other and against a background.
TEST(Sprites, PriorityOrdering) {
  Scene s;
  s.hide_all_sprites();
  for (int i = 0; i < 32; ++i) {
    s.vram[0x10000 + 32 + i] = 0x11;
    s.vram[0x10000 + 64 + i] = 0x22;
  }
  s.obj_color(1, bgr(31, 0, 0));
  s.obj_color(2, bgr(0, 31, 0));
  // BG0 solid blue.
  s.solid_tile4(0, 1, 3);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8000 + 2 * e, 1);
  s.bg_color(3, bgr(0, 0, 31));
  s.dispcnt = 0x1140;

  s.sprite(4, 0, 0, 1 | (1 << 10));   // red, priority 1
  s.sprite(5, 0, 4, 2 | (1 << 10));   // green, priority 1, overlaps 4..7
  s.reg16(BG0CNT, 1 | (16 << 8));     // BG0 at priority 1: sprites in front
  auto row = s.line(0);
  EXPECT_EQ(row[5], rgb(bgr(31, 0, 0)));  // the lower entry number wins
  EXPECT_EQ(row[9], rgb(bgr(0, 31, 0)));
  EXPECT_EQ(row[20], rgb(bgr(0, 0, 31)));
  s.reg16(BG0CNT, 0 | (16 << 8));     // BG0 at priority 0: in front of priority-1 sprites
  row = s.line(0);
  EXPECT_EQ(row[5], rgb(bgr(0, 0, 31)));
}

TEST(Sprites, SemiTransparentSpriteBlendsEvenWithEffectsOffAndOrdinaryOnesFollowBldcnt) {
  Scene s;
  s.hide_all_sprites();
  for (int i = 0; i < 32; ++i) {
    s.vram[0x10000 + 32 + i] = 0x11;
    s.vram[0x10000 + 64 + i] = 0x11;
  }
  s.obj_color(1, bgr(31, 0, 0));
  s.solid_tile4(0, 1, 3);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8000 + 2 * e, 1);
  s.bg_color(3, bgr(0, 0, 31));
  s.reg16(BG0CNT, 16 << 8);
  s.sprite(0, 0x0400, 0, 1);  // semi-transparent
  s.sprite(1, 0x0000, 8, 2);  // normal
  s.reg16(BLDCNT, 0x0010 | (0 << 6) | (0x01 << 8));  // effects off, BG0 second target
  s.reg16(BLDALPHA, 8 | (8 << 8));
  s.dispcnt = 0x1140;
  const auto row = s.line(0);
  EXPECT_EQ(row[0], rgb(bgr(16, 0, 16)));  // (31 * 8 + 8) >> 4 = 16, (31 * 8 + 8) >> 4 = 16
  EXPECT_EQ(row[8], rgb(bgr(31, 0, 0)));   // a normal sprite never blends as the upper layer

  // With brightness up and sprites as first target, the normal sprite is brightened like any
  // first-target layer.
  s.reg16(BLDCNT, 0x0010 | (2 << 6));
  s.reg16(BLDY, 16);
  EXPECT_EQ(s.line(0)[8], rgb(bgr(31, 31, 31)));
  // The semi-transparent one has no second target under it now: it takes the brightness.
  EXPECT_EQ(s.line(0)[0], rgb(bgr(31, 31, 31)));
}

TEST(Sprites, TexelsPastVideoRamAreTransparent) {
  Scene s;
  s.hide_all_sprites();
  s.obj_color(1, bgr(31, 0, 0));
  // Tile 1023 with a 2D 64 x 64 sprite: block row 1 starts at tile 1055, past the end.
  for (int i = 0; i < 32; ++i) s.vram[0x10000 + 1023 * 32 + i] = 0x11;
  s.bg_color(0, kBackdrop);
  s.sprite(0, 0, 0 | (3 << 14), 1023);
  s.dispcnt = 0x1000;
  EXPECT_EQ(s.line(0)[0], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(s.line(8)[0], rgb(kBackdrop));
}

}  // namespace
