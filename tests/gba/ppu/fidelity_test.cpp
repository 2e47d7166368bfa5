// Colour effects with sprites as the console composes them: BLDCNT's sprite bit makes ordinary
// sprites first targets for blending and brightness (a fade covers them), and the sprites form
// one layer, so what lies under a semi-transparent sprite is the background, never another
// sprite.
#include <gtest/gtest.h>

#include <cstdint>

#include "ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint16_t kSpriteRed = bgr(31, 0, 0);
constexpr std::uint16_t kSpriteGreen = bgr(0, 31, 0);
constexpr std::uint16_t kBgBlue = bgr(0, 0, 31);
constexpr std::uint16_t kDispcntBg0Obj1d = 0x1140;  // mode 0, BG0 and sprites, 1D sprite tiles
constexpr std::uint16_t kAttr0SemiTransparent = 0x0400;

// BG0 solid blue; sprite tiles 1 (red texels) and 2 (green texels); every sprite hidden.
Scene sprites_over_blue() {
  Scene s;
  s.hide_all_sprites();
  for (int i = 0; i < 32; ++i) {
    s.vram[0x10000 + 32 + i] = 0x11;
    s.vram[0x10000 + 64 + i] = 0x22;
  }
  s.obj_color(1, kSpriteRed);
  s.obj_color(2, kSpriteGreen);
  s.solid_tile4(0, 1, 3);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8000 + 2 * e, 1);
  s.bg_color(3, kBgBlue);
  s.reg16(BG0CNT, 16 << 8);
  s.dispcnt = kDispcntBg0Obj1d;
  return s;
}

TEST(SpriteEffects, FadeToBlackCoversOrdinarySprites) {
  Scene s = sprites_over_blue();
  for (int n = 0; n < 4; ++n) s.sprite(n, static_cast<std::uint16_t>(n * 20), static_cast<std::uint16_t>(n * 40), 1);
  s.bg_color(0, bgr(9, 9, 9));
  s.reg16(BLDCNT, 0x00FF);  // every layer a first target, darken
  s.reg16(BLDY, 16);
  const auto frame = s.frame();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) ASSERT_EQ(frame[y][x], (Rgb{0, 0, 0})) << "x " << x << " y " << y;
  }
}

TEST(SpriteEffects, OrdinarySpriteIsAFirstTargetForAlphaBlending) {
  Scene s = sprites_over_blue();
  s.sprite(0, 0, 0, 1);
  s.reg16(BLDALPHA, 8 | (8 << 8));
  s.reg16(BLDCNT, 0x0010 | (1 << 6) | (0x01 << 8));  // sprites over BG0
  EXPECT_EQ(s.line(0)[0], rgb(bgr(16, 0, 16)));
  s.reg16(BLDCNT, 0x0000 | (1 << 6) | (0x01 << 8));  // sprites not a first target: no blend
  EXPECT_EQ(s.line(0)[0], rgb(kSpriteRed));
}

TEST(SpriteEffects, SemiTransparentSpriteOverAnotherSpriteBlendsWithTheBackground) {
  Scene s = sprites_over_blue();
  s.sprite(0, kAttr0SemiTransparent, 0, 1);  // red, in front
  s.sprite(1, 0x0000, 0, 2);                 // green, behind it at the same place
  s.reg16(BLDALPHA, 8 | (8 << 8));
  s.reg16(BLDCNT, 0x0000 | (0x11 << 8));  // no mode; second targets BG0 and sprites
  // The red sprite hides the green one; the layer under it is BG0, so red and blue blend.
  EXPECT_EQ(s.line(0)[0], rgb(bgr(16, 0, 16)));
}

TEST(SpriteEffects, SemiTransparentSpriteTakesBrightnessOnlyThroughBldcntWhenNothingBlends) {
  Scene s = sprites_over_blue();
  s.sprite(0, kAttr0SemiTransparent, 0, 1);
  s.reg16(BLDY, 16);
  s.reg16(BLDCNT, 2 << 6);  // brighten, sprites not a first target, no second target
  EXPECT_EQ(s.line(0)[0], rgb(kSpriteRed));
  s.reg16(BLDCNT, 0x0010 | (2 << 6));
  EXPECT_EQ(s.line(0)[0], rgb(bgr(31, 31, 31)));
  // Over a second target the blend wins and no brightness is applied.
  s.reg16(BLDALPHA, 16 | (0 << 8));
  s.reg16(BLDCNT, 0x0010 | (2 << 6) | (0x01 << 8));
  EXPECT_EQ(s.line(0)[0], rgb(kSpriteRed));
}

TEST(SpriteEffects, SpriteBehindABackgroundIsASecondTarget) {
  Scene s = sprites_over_blue();
  s.sprite(0, 0, 0, 2 | (1 << 10));                  // green sprite at priority 1
  s.reg16(BG0CNT, 0 | (16 << 8));                    // BG0 at priority 0: in front of it
  s.reg16(BLDALPHA, 8 | (8 << 8));
  s.reg16(BLDCNT, 0x0001 | (1 << 6) | (0x10 << 8));  // BG0 over sprites
  // Green blends as 6 bits: (62 * 8 + 8) >> 4 = 31, which is 15 in 5 bits.
  EXPECT_EQ(s.line(0)[0], rgb(bgr(0, 15, 16)));
}

}  // namespace
