// Producers of the extended view: the tile-map provider, the column remapping hooks, margin
// sprites, authored margins and the window rule that blackens margins it cannot decide.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wide_scene.h"

namespace {

using namespace ppu_test;
using namespace wide_test;

constexpr std::uint16_t kBackdrop = bgr(4, 8, 12);

struct Call {
  std::uint32_t bg;
  std::int32_t x;
  std::int32_t y;
};
std::vector<Call> g_calls;
int g_answer = 2;
std::uint16_t g_supplied = 0;

int recording_tilemap(std::uint32_t bg, std::int32_t x, std::int32_t y, std::uint16_t* entry) {
  g_calls.push_back(Call{bg, x, y});
  *entry = g_supplied;
  return g_answer;
}

class WideHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    gba::ws_clear_view_hooks();
    g_calls.clear();
    g_answer = 2;
    striped_bg0(s);
    s.bg_color(0, kBackdrop);
  }
  static void striped_bg0(Scene& scene) { wide_test::striped_bg0(scene, false); }
  Scene s;
};

TEST_F(WideHooks, TilemapProviderAnswersDecideMarginPixels) {
  g_ws_tilemap_provider = &recording_tilemap;
  g_answer = 0;  // every margin pixel transparent: the backdrop shows
  View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-3, 50), rgb(kBackdrop));
  EXPECT_EQ(v.native(244, 50), rgb(kBackdrop));
  EXPECT_EQ(v.native(0, 50), cell_rgb(0, 6));  // native pixels never ask

  g_answer = 2;  // keep the map's entry: the wrapped map
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-3, 50), cell_rgb(31, 6));

  g_answer = 1;  // the provider's entry: bank 5 through tile 1
  g_supplied = static_cast<std::uint16_t>(1 | (5 << 12));
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-3, 50), rgb(bank_color(5)));
}

TEST_F(WideHooks, ProvidersSeeNativeCoordinatesWithNegativeMargins) {
  g_ws_tilemap_provider = &recording_tilemap;
  g_ws_authored_margin_layers = 1;
  render_view(s, 8, 8, 2, 0);
  bool saw_left = false;
  bool saw_above = false;
  for (const Call& c : g_calls) {
    EXPECT_EQ(c.bg, 0u);
    EXPECT_TRUE(c.x < 0 || c.x > 239 || c.y < 0 || c.y > 159) << c.x << "," << c.y;
    saw_left |= c.x == -8 && c.y == 10;
    saw_above |= c.x == 100 && c.y == -2;
  }
  EXPECT_TRUE(saw_left);
  EXPECT_TRUE(saw_above);
}

TEST_F(WideHooks, MarginLinesNeedAuthoredLayersAProviderAndNoPillarbox) {
  g_ws_tilemap_provider = &recording_tilemap;
  View v = render_view(s, 8, 8, 4, 0);
  EXPECT_EQ(v.native(50, -1), kBlack);

  g_ws_authored_margin_layers = 1;
  v = render_view(s, 8, 8, 4, 0);
  // Line -1 samples map row 255 (tile row 31) through the provider's "keep" answer.
  EXPECT_EQ(v.native(50, -1), cell_rgb(6, 31));
  EXPECT_EQ(v.native(-1, -4), cell_rgb(31, 31));

  g_ws_pillarbox = 1;
  v = render_view(s, 8, 8, 4, 0);
  EXPECT_EQ(v.native(50, -1), kBlack);
}

std::vector<std::uint32_t> g_x_layers;
int drop_column_five(std::uint32_t bg, std::uint32_t view_column, std::int32_t, std::int32_t* x) {
  g_x_layers.push_back(bg);
  if (view_column == 5) return -1;
  *x += 1;  // sample the next native column
  return 1;
}

TEST_F(WideHooks, ColumnProviderRemapsOrDropsAndRespectsItsLayerMask) {
  g_ws_bg_x_provider = &drop_column_five;
  View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-3, 0), rgb(kBackdrop));       // view column 5 dropped
  EXPECT_EQ(v.native(7, 0), cell_rgb(1, 0));        // samples native column 8
  EXPECT_EQ(v.native(6, 0), cell_rgb(0, 0));
  EXPECT_FALSE(g_x_layers.empty());

  g_x_layers.clear();
  g_ws_bg_x_provider_layers = 0xE;  // BG0 not listed: the provider is never asked
  v = render_view(s, 8, 8);
  EXPECT_TRUE(g_x_layers.empty());
  EXPECT_EQ(v.native(-3, 0), cell_rgb(31, 0));
}

int shift_down_eight(std::uint32_t, std::int32_t x, std::int32_t line, std::int32_t* x_out,
                     std::int32_t* y_out) {
  *x_out = x;
  *y_out = line + 8;
  return 1;
}

TEST_F(WideHooks, PositionProviderSamplesAnotherLine) {
  g_ws_bg_xy_provider = &shift_down_eight;
  const View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(20, 0), cell_rgb(2, 1));
  EXPECT_EQ(v.native(20, 100), cell_rgb(2, 13));
}

TEST_F(WideHooks, WindowsThatSplitTheLineBlackenProviderMargins) {
  g_ws_tilemap_provider = &recording_tilemap;
  s.reg16(WIN0H, 0 << 8 | 120);
  s.reg16(WIN0V, 0 << 8 | 160);
  s.reg16(WININ, 0x003F);
  s.reg16(WINOUT, 0x003E);  // BG0 off outside window 0
  s.dispcnt = 0x2100;
  View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 30), kBlack);
  EXPECT_EQ(v.native(240, 30), kBlack);
  EXPECT_EQ(v.native(5, 30), cell_rgb(0, 3));
  EXPECT_EQ(v.native(200, 30), rgb(kBackdrop));

  g_ws_authored_margin_layers = 1;  // authored margins follow the outside window, ignoring enables
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 30), cell_rgb(31, 3));

  g_ws_authored_margin_layers = 0;
  s.dispcnt = 0x0100;  // windows off: nothing to decide
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 30), cell_rgb(31, 3));
}

TEST_F(WideHooks, WithoutAProviderMarginsFollowTheOutsideWindow) {
  s.reg16(WIN0H, 0 << 8 | 240);
  s.reg16(WIN0V, 0 << 8 | 160);
  s.reg16(WININ, 0x003F);
  s.reg16(WINOUT, 0x003E);
  s.dispcnt = 0x2100;
  const View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-1, 30), rgb(kBackdrop));
  EXPECT_EQ(v.native(0, 30), cell_rgb(0, 3));
}

std::vector<gba::WsMarginObjPixel> g_margin_pixels;
std::int32_t g_margin_first = 0;
std::uint32_t g_margin_count = 0;
const gba::WsMarginObjPixel* margin_sprites(std::int32_t, std::int32_t* first, std::uint32_t* count,
                                            std::uint32_t) {
  *first = g_margin_first;
  *count = g_margin_count;
  return g_margin_pixels.data();
}

TEST_F(WideHooks, MarginSpritesDrawOnlyValidEntriesBeyondTheScreen) {
  constexpr std::uint16_t kRed = bgr(31, 0, 0);
  g_margin_pixels.assign(600, gba::WsMarginObjPixel{kRed, 0, 0});
  g_margin_pixels[1].color = 0x8000 | kRed;  // transparent
  g_margin_pixels[2].priority = 4;           // ignored
  g_ws_obj_margin_provider = &margin_sprites;
  s.dispcnt = 0x1100;

  g_margin_first = -8;
  g_margin_count = 12;  // native columns -8..3
  View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-8, 40), rgb(kRed));
  EXPECT_EQ(v.native(-7, 40), cell_rgb(31, 5));  // transparent entry
  EXPECT_EQ(v.native(-6, 40), cell_rgb(31, 5));  // priority beyond 3
  EXPECT_EQ(v.native(0, 40), cell_rgb(0, 5));    // object memory covers the screen itself

  for (const std::uint32_t bad_count : {0u, 577u}) {
    g_margin_count = bad_count;
    v = render_view(s, 8, 8);
    EXPECT_EQ(v.native(-8, 40), cell_rgb(31, 5)) << bad_count;
  }
  g_margin_first = -576;  // lies left of any view
  g_margin_count = 10;
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-8, 40), cell_rgb(31, 5));
  g_margin_first = -577;  // out of range altogether
  g_margin_count = 12;
  v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(-8, 40), cell_rgb(31, 5));
}

int sprite_to_x_200(std::uint32_t raw_x, std::int32_t* x) {
  if (raw_x != 20) return 0;
  *x = 200;
  return 1;
}

TEST_F(WideHooks, SpritePositionHookMovesSprites) {
  for (int i = 0; i < 32; ++i) s.vram[0x10000 + i] = 0x11;
  s.obj_color(1, bgr(0, 31, 0));
  s.hide_all_sprites();
  s.sprite(0, 10, 20, 0);  // 8 x 8 at (20, 10)
  s.dispcnt = 0x1000;
  g_ws_obj_x_provider = &sprite_to_x_200;
  const View v = render_view(s, 8, 8);
  EXPECT_EQ(v.native(200, 12), rgb(bgr(0, 31, 0)));
  EXPECT_EQ(v.native(20, 12), rgb(kBackdrop));
}

int always_smooth(std::uint32_t, std::int32_t, std::uint32_t, std::int32_t) { return 1; }

TEST_F(WideHooks, AffineSmoothingBlendsNeighbouringTexels) {
  Scene a;
  // Tile 0 index 1 (red 16), tile 1 index 2 (red 0): map cells alternate along x.
  a.solid_tile8(0, 0, 1);
  a.solid_tile8(0, 1, 2);
  for (std::uint32_t c = 0; c < 256; ++c) a.vram[0xA000 + c] = static_cast<std::uint8_t>(c & 1);
  a.bg_color(1, bgr(16, 0, 0));
  a.bg_color(2, bgr(0, 0, 0));
  a.reg16(BG2CNT, static_cast<std::uint16_t>((20 << 8) | 0x2000));
  a.reg16(BG2PA, 0x80);  // half a texel per pixel: fractions 0x00 and 0x80
  a.reg16(BG2PD, 0x100);
  a.dispcnt = 0x0402;
  g_ws_affine_filter_enabled = 1;
  g_ws_affine_filter_provider = &always_smooth;
  const View v = render_view(a, 8, 8);
  // Native x 15: texture x 7.5 in tile 0, next texel (x 8) in tile 1: red 16 * 0.5 = 8.
  EXPECT_EQ(v.native(15, 3), rgb(bgr(8, 0, 0)));
  EXPECT_EQ(v.native(14, 3), rgb(bgr(16, 0, 0)));  // fraction 0: the texel itself
  g_ws_affine_filter_enabled = 0;
  const View plain = render_view(a, 8, 8);
  EXPECT_EQ(plain.native(15, 3), rgb(bgr(16, 0, 0)));
}

}  // namespace
