// Foreign presentation hooks: validity of the producer's records, the sprite focus transform,
// the screen overlay and the replacement background image.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_foreign.h"
#include "ppu_scene.h"

namespace {

using namespace ppu_test;
namespace fp = gba::foreign_presentation_internal;

// The hooks are set through free functions and no Scene or render call receives them as an
// argument, so a test's focus, overlay or image would stay in force for the next one without this
// clear.
class ForeignHooks : public ::testing::Test {
 protected:
  void TearDown() override { fp::clear(); }
};

// Smallest valid transform: no flags, no tile ranges, no background fields. The half sizes of 10
// give a source box of sx - 10 to sx + 10, and likewise in y.
gba::GbaForeignObjFocusTransform focus(std::int16_t sx, std::int16_t sy, std::int16_t tx, std::int16_t ty) {
  gba::GbaForeignObjFocusTransform t{};
  t.version = gba::kForeignFocusVersion;
  t.source_x = sx;
  t.source_y = sy;
  t.target_x = tx;
  t.target_y = ty;
  t.half_width = 10;
  t.half_height = 10;
  return t;
}

// Each variant breaks a single rule on top of a base that is first shown to be valid, so a
// rejection can be traced to that one field.
TEST_F(ForeignHooks, InvalidTransformsChangeNothing) {
  auto base = focus(50, 50, 100, 100);
  ASSERT_TRUE(fp::valid_foreign_obj_focus(&base));
  auto v8 = base;
  v8.version = 8;
  auto scale_without_ranges = base;
  scale_without_ranges.scale = 200;
  auto scale_too_small = base;
  scale_too_small.flags = gba::kFocusTileRanges;
  scale_too_small.tile_count = 1;
  scale_too_small.scale = 100;
  auto keep_without_ranges = base;
  keep_without_ranges.flags = gba::kFocusKeepMask;
  auto bg_fields_without_enable = base;
  bg_fields_without_enable.map_width = 1;
  auto reserved = base;
  reserved.reserved1 = 1;
  for (const auto* t : {&v8, &scale_without_ranges, &scale_too_small, &keep_without_ranges,
                        &bg_fields_without_enable, &reserved}) {
    EXPECT_FALSE(fp::valid_foreign_obj_focus(t));
    // An invalid transform is installed anyway, to show that applying it has no effect. The point
    // (50, 50) is the source itself, so a valid transform would have moved it to (100, 100).
    fp::set_obj_focus(t);
    std::int32_t x = 50, y = 50;
    const auto r = fp::apply_foreign_obj_focus(&x, &y, 8, 8, 0, true, 0);
    EXPECT_EQ(r.code, gba::kFocusUnchanged);
    EXPECT_EQ(x, 50);
  }
  EXPECT_FALSE(fp::valid_foreign_obj_focus(nullptr));
}

TEST_F(ForeignHooks, CandidatesMoveToTheTarget) {
  auto t = focus(50, 50, 100, 20);
  fp::set_obj_focus(&t);
  std::int32_t x = 50, y = 50;
  auto r = fp::apply_foreign_obj_focus(&x, &y, 8, 8, 0, true, 0);
  EXPECT_EQ(r.code, gba::kFocusMoved);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 20);
  // Corner outside, centre inside (45 + 16 = 61 > 60 but 45 + 8 = 53 inside): moves...
  x = 38, y = 45;
  r = fp::apply_foreign_obj_focus(&x, &y, 16, 16, 0, true, 0);
  EXPECT_EQ(r.code, gba::kFocusMoved);
  // The shift is target minus source, 100 - 50 = 50, so 38 becomes 88.
  EXPECT_EQ(x, 88);
  // ...unless only the corner may count.
  t.flags = gba::kFocusCornerOnly;
  // The position is set again because the previous call moved it in place. The new flag counts
  // without another set_obj_focus: the hook reads t through the pointer, so t must outlive its
  // use.
  x = 38, y = 45;
  r = fp::apply_foreign_obj_focus(&x, &y, 16, 16, 0, true, 0);
  EXPECT_EQ(r.code, gba::kFocusUnchanged);
  EXPECT_EQ(x, 38);
}

TEST_F(ForeignHooks, TileRangesScaleListedSpritesAndHideTheRest) {
  auto t = focus(50, 50, 50, 50);
  t.flags = gba::kFocusTileRanges | gba::kFocusKeepMask;
  // First 10 and count 4 list tiles 10 to 13: tile 12 below is a candidate, tile 99 is not.
  t.tile_first = 10;
  t.tile_count = 4;
  t.scale = 128;
  // The high mask word starts at sprite 64, so bit 6 keeps sprite 70. Sprite 3 has no bit set and
  // gets hidden.
  t.keep_mask_high = 1ull << (70 - 64);
  fp::set_obj_focus(&t);
  std::int32_t x = 50, y = 50;
  auto r = fp::apply_foreign_obj_focus(&x, &y, 32, 32, 12, true, 0);
  EXPECT_EQ(r.code, gba::kFocusMoved);
  EXPECT_EQ(r.scale, 128);
  r = fp::apply_foreign_obj_focus(&x, &y, 32, 32, 12, false, 0);  // affine: never scaled
  EXPECT_EQ(r.scale, 256);
  x = 200, y = 150;  // far away, tile outside the ranges: hidden anyway
  EXPECT_EQ(fp::apply_foreign_obj_focus(&x, &y, 8, 8, 99, true, 3).code, gba::kFocusHidden);
  EXPECT_EQ(fp::apply_foreign_obj_focus(&x, &y, 8, 8, 99, true, 70).code, gba::kFocusUnchanged);
}

TEST_F(ForeignHooks, ScaledCandidateIsDrawnSmaller) {
  Scene s;
  s.hide_all_sprites();
  // A 32 x 32 sprite with 16-colour tiles takes 4 x 4 = 16 tiles of 32 bytes, here tiles 1 to 16,
  // all texels index 1.
  for (int i = 0; i < 16 * 32; ++i) s.vram[0x10000 + 32 + i] = 0x11;
  s.obj_color(1, bgr(31, 0, 0));
  s.bg_color(0, bgr(0, 0, 4));
  s.sprite(0, 40, 40 | (2 << 14), 1);  // 32 x 32 at (40, 40)
  s.dispcnt = 0x1040;
  auto t = focus(40, 40, 40, 40);
  t.flags = gba::kFocusTileRanges;
  t.tile_first = 1;
  // One tile is enough, since the sprite is matched by its tile number in attribute 2, not by all
  // 16 tiles it draws.
  t.tile_count = 1;
  t.scale = 128;
  fp::set_obj_focus(&t);
  const auto row = s.line(45);
  EXPECT_EQ(row[40], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(row[55], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(row[56], rgb(bgr(0, 0, 4)));  // 32 * 128 / 256 = 16 columns
  EXPECT_EQ(s.line(56)[40], rgb(bgr(0, 0, 4)));
}

TEST_F(ForeignHooks, OverlayAlphaReplacesAveragesOrLeavesThePixel) {
  Scene s;
  s.bg_color(0, bgr(0, 0, 0));
  std::vector<std::uint16_t> colors(3, bgr(31, 31, 31));
  std::vector<std::uint8_t> alpha = {16, 8, 0};
  gba::GbaForeignScreenOverlay o{};
  o.version = gba::kForeignOverlayVersion;
  o.colors = colors.data();
  o.alpha = alpha.data();
  o.x = 10;
  o.y = 5;
  o.width = 3;
  o.height = 1;
  o.stride = 3;
  fp::set_screen_overlay(&o);
  const auto row = s.line(5);
  EXPECT_EQ(row[10], rgb(bgr(31, 31, 31)));
  // Red and blue (31 * 8 + 8) >> 4 = 16; green as 6 bits (62 * 8 + 8) >> 4 = 31, so 15.
  EXPECT_EQ(row[11], rgb(bgr(16, 15, 16)));
  EXPECT_EQ(row[12], rgb(bgr(0, 0, 0)));
  EXPECT_EQ(s.line(6)[10], rgb(bgr(0, 0, 0)));
  // The overlay is also read through its pointer, so this edit reaches the next line rendered.
  o.stride = 2;  // narrower than the width: ignored
  EXPECT_EQ(s.line(5)[10], rgb(bgr(0, 0, 0)));
}

TEST_F(ForeignHooks, BackgroundImageReplacesBackdropAndBackgroundsButNotFocusedBg0) {
  Scene s;
  s.bg_color(0, bgr(0, 0, 31));
  s.solid_tile4(0, 1, 1);
  for (int e = 0; e < 1024; ++e) s.vram16(0x8000 + 2 * e, 1);
  s.bg_color(1, bgr(0, 31, 0));
  s.reg16(BG0CNT, 16 << 8);
  s.dispcnt = 0x0100;
  std::vector<std::uint16_t> image(240 * 160, bgr(31, 0, 0));
  fp::set_background(image.data());
  // With no focus set, the image covers BG0's solid green as well as the backdrop.
  auto row = s.line(0);
  EXPECT_EQ(row[0], rgb(bgr(31, 0, 0)));

  auto t = focus(0, 0, 0, 0);
  t.bg_enable = 1;
  t.bg_mask = 1;
  t.map_x = 0;
  t.map_y = 0;
  t.map_width = 2;   // map columns 0..15
  t.map_height = 1;  // map rows 0..7
  t.screen_x = 0;
  t.screen_y = 0;
  t.screen_width = 240;
  // The screen rectangle spans the whole display, which leaves the map rectangle as the sole limit
  // in the checks below.
  t.screen_height = 160;
  fp::set_obj_focus(&t);
  row = s.line(0);
  EXPECT_EQ(row[15], rgb(bgr(0, 31, 0)));
  EXPECT_EQ(row[16], rgb(bgr(31, 0, 0)));
  EXPECT_EQ(s.line(8)[0], rgb(bgr(31, 0, 0)));
}

TEST_F(ForeignHooks, ResetAndStateLoadClearTheHooks) {
  std::vector<std::uint16_t> image(240 * 160, 0);
  fp::set_background(image.data());
  gba::GbaPpu ppu;
  ppu.reset();
  EXPECT_EQ(fp::background(), nullptr);
  // Installed again because reset has just cleared it; otherwise the last check would pass without
  // deserialize doing anything.
  fp::set_background(image.data());
  gbavantro::debug::SnapshotWriter w;
  ppu.serialize(w);
  gbavantro::debug::SnapshotReader r(w.buffer.data(), w.buffer.size());
  ppu.deserialize(r);
  EXPECT_EQ(fp::background(), nullptr);
}

}  // namespace
