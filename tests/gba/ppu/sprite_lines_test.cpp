// The native sprite pass keeps per-line sprite lists between lines, and lines on which nothing
// can blend skip the offers under the top one; the extended view's passes still visit all 128
// entries and keep both offers on every line. Their pictures must agree on the native columns
// whatever object attribute memory holds, and the lists must follow every change to it and to
// the display mode, including changes in the middle of a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/ppu/ppu_scene.h"

namespace {

using namespace ppu_test;

constexpr std::uint32_t kMargin = 8;
constexpr std::uint32_t kRowBytes = 240 * 3;

struct Lcg {
  std::uint32_t seed;
  std::uint32_t next() { return (seed = seed * 1664525u + 1013904223u) >> 8; }
};

// Random sprites of every kind (window and prohibited modes, flips, both colour depths, affine
// and double size, positions wrapping at both edges) over one text layer, with random tiles.
void randomize_sprites(Scene& s, Lcg& rng) {
  for (int n = 0; n < 128; ++n) {
    s.sprite(n, static_cast<std::uint16_t>(rng.next()), static_cast<std::uint16_t>(rng.next()),
             static_cast<std::uint16_t>(rng.next()));
  }
  for (int g = 0; g < 32; ++g) {
    s.sprite_affine(g, static_cast<std::int16_t>(rng.next() % 600 - 300),
                    static_cast<std::int16_t>(rng.next() % 600 - 300),
                    static_cast<std::int16_t>(rng.next() % 600 - 300),
                    static_cast<std::int16_t>(rng.next() % 600 - 300));
  }
}

Scene random_scene(std::uint32_t seed, std::uint16_t dispcnt, std::uint16_t bldcnt) {
  Scene s;
  Lcg rng{seed};
  for (std::uint32_t i = 0; i < 0x200; ++i) s.bg_color(i, static_cast<std::uint16_t>(rng.next()));
  for (std::uint32_t i = 0; i < 0x100; ++i) s.obj_color(i, static_cast<std::uint16_t>(rng.next() & 0x7FFF));
  for (std::uint32_t i = 0; i < 0x18000; ++i) {
    // Sparse texels so that sprites overlap with gaps.
    s.vram[i] = (rng.next() % 3 == 0) ? static_cast<std::uint8_t>(rng.next()) : 0;
  }
  randomize_sprites(s, rng);
  s.reg16(BG0CNT, static_cast<std::uint16_t>(2 | (30 << 8)));
  s.reg16(BLDCNT, bldcnt);
  s.reg16(BLDALPHA, 0x0709);
  s.reg16(BLDY, 6);
  s.reg16(WIN0H, (20 << 8) | 140);
  s.reg16(WIN0V, (10 << 8) | 120);
  s.reg16(WIN1H, (200 << 8) | 60);  // wraps
  s.reg16(WIN1V, (50 << 8) | 150);
  s.reg16(WININ, 0x1F2D);
  s.reg16(WINOUT, 0x3B16);
  s.dispcnt = dispcnt;
  return s;
}

// Renders the frame line by line on a native and an extended picture processor, calling
// between(line, scene) before each line, and compares the native columns.
template <typename Between>
void expect_native_matches_wide(Scene& s, Between between) {
  gba::ws_clear_view_hooks();
  gba::GbaPpu native;
  gba::GbaPpu wide;
  wide.set_view_margins(kMargin, kMargin, 0, 0);
  for (std::uint32_t y = 0; y < 160; ++y) {
    between(y, s);
    native.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
    wide.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
  }
  const std::uint32_t wide_row = (240 + 2 * kMargin) * 3;
  for (std::uint32_t y = 0; y < 160; ++y) {
    ASSERT_EQ(0, std::memcmp(native.working_frame.data() + y * kRowBytes,
                             wide.working_frame.data() + y * wide_row + kMargin * 3, kRowBytes))
        << "line " << y;
  }
}

struct SpriteCase {
  const char* name;
  std::uint16_t dispcnt;
  std::uint16_t bldcnt;
};
void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

//                        name                   DISPCNT  BLDCNT
const SpriteCase kCases[] = {
    {"Mode0_1D",            0x1140,  0x0000},
    {"Mode0_SemiOnly",      0x1F40,  0x3F00},
    {"Mode0_DarkenSemi",    0x1F40,  0x3ED1},
    {"Mode0_2D_Alpha",      0x1100,  0x3F51},
    {"Mode0_Windows",       0x7140,  0x3F50},
    {"Mode0_ObjWindow",     0x9140,  0x3FD0},
    {"Mode0_AllWindows",    0xF100,  0x3F90},
    {"Mode1_Brighten",      0x1141,  0x00B0},
    {"Mode3_Bitmap",        0x1443,  0x3F44},
    {"Mode4_Bitmap2D",      0x1404,  0x0000},
};

class SpriteLines : public ::testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteLines, MatchTheFullScanForRandomObjectMemory) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    Scene s = random_scene(seed * 7919, GetParam().dispcnt, GetParam().bldcnt);
    expect_native_matches_wide(s, [](std::uint32_t, Scene&) {});
    if (HasFatalFailure()) {
      FAIL() << "seed " << seed;
    }
  }
}

TEST_P(SpriteLines, FollowObjectMemoryAndMappingChangesMidFrame) {
  Scene s = random_scene(4242, GetParam().dispcnt, GetParam().bldcnt);
  Lcg rng{99};
  expect_native_matches_wide(s, [&rng](std::uint32_t y, Scene& scene) {
    if (y % 23 == 5) {
      // A few entries move, change size or priority, and one affine group changes.
      for (int k = 0; k < 6; ++k) {
        const int n = static_cast<int>(rng.next() % 128);
        scene.sprite(n, static_cast<std::uint16_t>(rng.next()),
                     static_cast<std::uint16_t>(rng.next()),
                     static_cast<std::uint16_t>(rng.next()));
      }
      scene.sprite_affine(static_cast<int>(rng.next() % 32), 0x80, 0x40, -0x40, 0x100);
    }
    if (y == 70) scene.dispcnt ^= 0x0040;  // sprite tile mapping 1D <-> 2D
    if (y == 110) scene.dispcnt ^= 0x0004;  // a tiled mode <-> a bitmap mode
  });
}

// Affine groups without rotation (pb = pc = 0): each row of such a sprite reads one texel row,
// found once per row, while the horizontal scale, mirrored or not, steps along it.
TEST_P(SpriteLines, UnrotatedAffineSpritesMatchTheFullScan) {
  constexpr std::int16_t kScales[] = {0x100, 0x80, -0x100, 0x1C0, -0x60, 0x33, 0x200, -0x155};
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    Scene s = random_scene(seed * 104729, GetParam().dispcnt, GetParam().bldcnt);
    for (int g = 0; g < 32; ++g) {
      s.sprite_affine(g, kScales[g % 8], 0, 0, kScales[(g / 8 + g) % 8]);
    }
    expect_native_matches_wide(s, [](std::uint32_t, Scene&) {});
    if (HasFatalFailure()) {
      FAIL() << "seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteLines, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Two picture processors on one thread drawing different object memory line by line: each line
// shows its own sprites.
TEST(SpriteLinesShared, InterleavedPictureProcessorsKeepTheirOwnSprites) {
  Scene a = random_scene(11, 0x1140, 0x3F51);
  Scene b = random_scene(12, 0x1140, 0x3F51);
  gba::GbaPpu pa;
  gba::GbaPpu pb;
  for (std::uint32_t y = 0; y < 160; ++y) {
    pa.render_scanline(y, a.dispcnt, a.io.data(), a.vram.data(), a.oam.data(), a.pal.data());
    pb.render_scanline(y, b.dispcnt, b.io.data(), b.vram.data(), b.oam.data(), b.pal.data());
  }
  gba::GbaPpu alone;
  for (std::uint32_t y = 0; y < 160; ++y) {
    alone.render_scanline(y, b.dispcnt, b.io.data(), b.vram.data(), b.oam.data(), b.pal.data());
  }
  EXPECT_EQ(alone.working_frame, pb.working_frame);
  EXPECT_NE(pa.working_frame, pb.working_frame);
}

}  // namespace
