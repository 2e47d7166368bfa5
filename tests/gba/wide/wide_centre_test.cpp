// The extended view without producers: its centre is the game screen, pixel for pixel, and its
// margins show what the hardware's planes would continue into (text maps wrap, affine planes
// continue, sprites reach out), with margin lines black.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "gba/ppu/gba_ppu_compositor.h"
#include "wide_scene.h"

namespace {

using namespace ppu_test;
using namespace wide_test;

// A busy scene: four scrolled text layers of noise tiles (mode 0) or two text layers over an
// affine plane (mode 1), 128 sprites of every kind, alpha blending and two windows.
Scene busy_scene(std::uint32_t mode) {
  Scene s;
  std::uint32_t seed = 7;
  // Advances the shared seed and returns its upper 16 bits, since the low bits of such a generator
  // repeat after short periods. The fixed seed keeps the scene repeatable from run to run.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (std::uint32_t i = 0; i < 0x200; ++i) s.bg_color(i, static_cast<std::uint16_t>(next() & 0xFFFF));
  for (std::uint32_t i = 0; i < 0x100; ++i) s.obj_color(i, static_cast<std::uint16_t>(next() & 0x7FFF));
  // Tile noise stops at 0x8000, where the maps begin; the second loop fills the sprite tiles from
  // 0x10000.
  for (std::uint32_t i = 0; i < 0x8000; ++i) s.vram[i] = static_cast<std::uint8_t>(next());
  for (std::uint32_t i = 0x10000; i < 0x18000; ++i) s.vram[i] = static_cast<std::uint8_t>(next());
  for (std::uint32_t bg = 0; bg < 4; ++bg) {
    for (std::uint32_t e = 0; e < 1024; ++e) {
      // Maps sit at 0x8000, 0x9000, 0xA000 and 0xB000. Clearing bits 8 and 9 keeps tile numbers at
      // 0 to 255, so even 64-byte tiles end below 0x4000, inside the noise. Flip and palette bits
      // stay random.
      s.vram16((16 + 2 * bg) * 2048 + 2 * e, static_cast<std::uint16_t>(next() & 0xFFFF & ~0x0300));
    }
    const std::uint16_t size = static_cast<std::uint16_t>((bg & 1) << 14);
    // bg ^ 1 gives priorities 1, 0, 3, 2, so layer order differs from layer number. BG1 and BG3
    // are 64 columns wide and BG3 uses 256 colours.
    s.reg16(0x08 + 2 * bg, static_cast<std::uint16_t>((bg ^ 1) | ((16 + 2 * bg) << 8) | size |
                                                      (bg == 3 ? 0x80 : 0)));
    s.reg16(0x10 + 4 * bg, static_cast<std::uint16_t>(next() & 0x1FF));
    s.reg16(0x12 + 4 * bg, static_cast<std::uint16_t>(next() & 0x1FF));
  }
  for (int n = 0; n < 128; ++n) {
    std::uint16_t a0 = static_cast<std::uint16_t>(next() & 0xFFFF);
    a0 = static_cast<std::uint16_t>(a0 & ~0x0C00);            // normal or semi-transparent only
    a0 = static_cast<std::uint16_t>(a0 | ((n % 3 == 0) ? 0x0400 : 0));
    // Shape 3 becomes shape 0, a square sprite.
    if ((a0 & 0xC000) == 0xC000) a0 &= 0x3FFF;                // no prohibited shape
    s.sprite(n, a0, static_cast<std::uint16_t>(next()), static_cast<std::uint16_t>(next()));
  }
  // Sprites pick their affine group from random attribute bits, so all 32 groups need a matrix.
  for (int g = 0; g < 32; ++g) {
    s.sprite_affine(g, static_cast<std::int16_t>(200 + g), static_cast<std::int16_t>(g * 9 - 100),
                    static_cast<std::int16_t>(40 - g), static_cast<std::int16_t>(300 - g * 3));
  }
  if (mode == 1) {
    // Turns BG2 into a rotated and scaled plane, with PA = 224/256 and PB = -64/256. BG2X is a
    // signed 28-bit value with 8 fraction bits, so 0x0FFFF000 is -16. BG2CNT replaces the text
    // setting from the loop but keeps the map at 0xA000, now 256 x 256 and wrapping.
    s.reg16(BG2PA, 0x00E0);
    s.reg16(BG2PB, 0xFFC0);
    s.reg16(BG2PC, 0x0030);
    s.reg16(BG2PD, 0x0110);
    s.reg32(BG2X, 0x0FFFF000);
    s.reg32(BG2Y, 0x00001800);
    s.reg16(BG2CNT, static_cast<std::uint16_t>(1 | (20 << 8) | 0x4000 | 0x2000));
  }
  s.reg16(BLDCNT, 0x3F41);  // BG0 over everything, alpha
  // Weights 7/16 and 10/16 add up to more than 1, so bright pairs also exercise saturation.
  s.reg16(BLDALPHA, 0x0A07);
  s.reg16(WIN0H, (30 << 8) | 120);
  s.reg16(WIN0V, (20 << 8) | 100);
  s.reg16(WIN1H, (100 << 8) | 230);
  s.reg16(WIN1V, (60 << 8) | 150);
  // Window 0 hides BG1 and turns effects off, window 1 hides sprites, and the outside hides BG3,
  // so the regions differ in both layers and blending.
  s.reg16(WININ, 0x2F1D);
  s.reg16(WINOUT, 0x3B37);
  s.dispcnt = static_cast<std::uint16_t>(mode | 0x1F00 | 0x6000 | 0x0040);
  return s;
}

class WideCentre : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  // The view hooks are globals, so one left by an earlier test would change the pictures here.
  void SetUp() override { gba::ws_clear_view_hooks(); }
};

TEST_P(WideCentre, CentreColumnsEqualTheNativeScreen) {
  const Scene s = busy_scene(GetParam());
  const View v = render_view(s, 80, 80, 3, 2);
  ASSERT_EQ(v.width, 400u);
  std::set<std::uint32_t> colours;  // the scene must be busy for the comparison to mean much
  for (int y = 0; y < 160; ++y) {
    const auto native = s.line(static_cast<std::uint32_t>(y));
    for (int x = 0; x < 240; ++x) {
      ASSERT_EQ(v.native(x, y), native[x]) << "x=" << x << " y=" << y;
      colours.insert(native[x].r << 16 | native[x].g << 8 | native[x].b);
    }
  }
  EXPECT_GT(colours.size(), 500u);
  // Runs over all 400 columns, native x -80 to 319, on the margin lines that touch the screen.
  for (std::uint32_t x = 0; x < v.width; ++x) {
    EXPECT_EQ(v.native(static_cast<int>(x) - 80, -1), kBlack);
    EXPECT_EQ(v.native(static_cast<int>(x) - 80, 160), kBlack);
  }
}

// The running machine's path: scanline by scanline with the affine reference latches.
TEST_P(WideCentre, LineByLineRenderingMatchesTheNativePictureProcessor) {
  const Scene s = busy_scene(GetParam());
  gba::GbaPpu native;
  gba::GbaPpu wide;
  wide.set_view_margins(80, 80, 0, 0);
  // Each unit carries its affine latch from line to line, so both take the lines in ascending
  // order and neither shares state with the other.
  for (std::uint32_t y = 0; y < 160; ++y) {
    native.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
    wide.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
  }
  for (std::uint32_t y = 0; y < 160; ++y) {
    ASSERT_EQ(0, std::memcmp(native.working_frame.data() + y * 720,
                             wide.working_frame.data() + (y * 400 + 80) * 3, 720))
        << "line " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, WideCentre, ::testing::Values(0u, 1u));

TEST(WideMargins, TextMapsWrapIntoTheMargins) {
  for (const bool wide_map : {false, true}) {
    gba::ws_clear_view_hooks();
    Scene s;
    striped_bg0(s, wide_map);
    const View v = render_view(s, 8, 8);
    const std::uint32_t map_columns = wide_map ? 64 : 32;
    for (int y : {0, 77}) {
      const std::uint32_t row = static_cast<std::uint32_t>(y) / 8;
      // Left margin: map columns 248..255 (or 504..511); right margin: 240..247.
      EXPECT_EQ(v.native(-1, y), cell_rgb(map_columns - 1, row)) << wide_map;
      // x -1 and -8 are the two ends of one 8-pixel cell, the map's last column: 31 or 63.
      EXPECT_EQ(v.native(-8, y), cell_rgb(map_columns - 1, row)) << wide_map;
      // 240 / 8 = 30, a column both map widths have, so the right margin continues without
      // wrapping.
      EXPECT_EQ(v.native(240, y), cell_rgb(30, row)) << wide_map;
      EXPECT_EQ(v.native(247, y), cell_rgb(30, row)) << wide_map;
    }
  }
}

TEST(WideMargins, AffinePlanesContinueIntoTheMargins) {
  gba::ws_clear_view_hooks();
  Scene s;
  // 128 x 128 plane, wrapping; map cell c holds tile c % 200, tile t solid in palette index
  // t + 1.
  constexpr std::uint32_t kTiles = 200;
  // 16 x 16 cells of one byte at 0xA000, which is map block 20 as selected in BG2CNT below.
  for (std::uint32_t c = 0; c < 256; ++c) s.vram[0xA000 + c] = static_cast<std::uint8_t>(c % kTiles);
  for (std::uint32_t t = 0; t < kTiles; ++t) {
    // Index 0 would be transparent, hence t + 1. The colours t * 97 + 5 stay below 0x7FFF, so no
    // two tiles share one and a wrong cell shows up.
    s.solid_tile8(0, t, static_cast<std::uint8_t>(t + 1));
    s.bg_color(t + 1, static_cast<std::uint16_t>((t * 97 + 5) & 0x7FFF));
  }
  s.reg16(BG2CNT, static_cast<std::uint16_t>((20 << 8) | 0x2000));
  s.reg16(BG2PA, 0x100);
  s.reg16(BG2PD, 0x100);
  s.reg32(BG2X, 0x1000);  // x = 16
  s.dispcnt = 0x0402;     // mode 2, BG2
  const View v = render_view(s, 24, 0);
  auto expected = [&s, kTiles](int x, int y) {
    const std::uint32_t tx = static_cast<std::uint32_t>(x + 16) & 127;
    const std::uint32_t ty = static_cast<std::uint32_t>(y) & 127;
    const std::uint32_t tile = ((ty / 8) * 16 + tx / 8) % kTiles;
    const std::uint32_t index = tile + 1;
    return rgb(static_cast<std::uint16_t>(s.pal[2 * index] | (s.pal[2 * index + 1] << 8)));
  };
  // A step of 5 against 8-pixel cells samples different offsets within them, in the left margin
  // and on the screen.
  for (int x = -24; x < 240; x += 5) {
    EXPECT_EQ(v.native(x, 40), expected(x, 40)) << x;
  }
}

TEST(WideMargins, SpritesReachIntoTheMarginsUnlessClippedToTheScreen) {
  for (const int clip : {0, 1}) {
    gba::ws_clear_view_hooks();
    // Set after the hooks are cleared, so that the clearing cannot undo it.
    g_ws_obj_native_clip = clip;
    Scene s;
    s.hide_all_sprites();
    for (int i = 0; i < 32 * 4; ++i) s.vram[0x10000 + i] = 0x11;  // tiles 0..3: index 1
    s.obj_color(1, bgr(31, 0, 31));
    s.sprite(0, 10, static_cast<std::uint16_t>(236 | (1 << 14)), 0);  // 16 x 16 at x 236
    s.dispcnt = 0x1040;
    const View v = render_view(s, 16, 16);
    EXPECT_EQ(v.native(239, 12), rgb(bgr(31, 0, 31)));
    EXPECT_EQ(v.native(251, 12), clip ? kBlack : rgb(bgr(31, 0, 31))) << clip;
    EXPECT_EQ(v.native(252, 12), kBlack);
  }
}

TEST(WideMargins, ForcedBlankWhitensNativeLinesOnlyAcrossTheWholeWidth) {
  gba::ws_clear_view_hooks();
  Scene s;
  s.dispcnt = 0x0080;
  const View v = render_view(s, 8, 8, 2, 2);
  // x -8 and 247 are the outermost columns of the 256-pixel view, so the white spans both margins.
  EXPECT_EQ(v.native(-8, 0), kWhite);
  EXPECT_EQ(v.native(247, 159), kWhite);
  EXPECT_EQ(v.native(0, -1), kBlack);  // a margin line that is not rendered stays black
  EXPECT_EQ(v.native(0, 160), kBlack);
}

TEST(WideMargins, PillarboxBlackensMarginsOnLinesWithABackground) {
  gba::ws_clear_view_hooks();
  Scene s;
  striped_bg0(s, false);
  s.bg_color(0, bgr(5, 10, 15));
  g_ws_pillarbox = 1;
  View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 20), kBlack);
  EXPECT_EQ(v.native(240, 20), kBlack);
  EXPECT_EQ(v.native(0, 20), cell_rgb(0, 2));

  s.dispcnt = 0x1000;  // sprites only: the pillarbox leaves the margins alone
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 20), rgb(bgr(5, 10, 15)));

  // With only the left switch on, the right margin still continues the map: column 240 / 8 = 30,
  // row 20 / 8 = 2.
  g_ws_pillarbox = 0;
  g_ws_pillarbox_left = 1;
  s.dispcnt = 0x0100;
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 20), kBlack);
  EXPECT_EQ(v.native(240, 20), cell_rgb(30, 2));
}

}  // namespace
