// The native line stacks its text layers in one branch-free pass, with a shorter form for lines
// on which no window is enabled (every pixel's window control is then "all on"). Both forms are
// held here to pictures drawn another way: the extended view's own passes, and the windowed form
// under one window that covers the whole screen and enables everything, which must give the very
// same bytes. Scenes are random (four text layers of random size, colour depth, priority and
// scroll, sprites on top) and the registers change between lines. Dense scenes have no
// transparent texel, so whole sprite blocks are opaque and overlap.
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
constexpr std::uint32_t kLines = 160;
constexpr std::uint32_t kRowBytes = 240 * 3;
constexpr std::uint16_t kWin0Enable = 0x2000;
constexpr std::uint16_t kBgEnableAll = 0x0F00;
constexpr std::uint16_t kObjEnable = 0x1000;
constexpr std::uint16_t kObj1D = 0x0040;

struct Lcg {
  std::uint32_t seed;
  std::uint32_t next() { return (seed = seed * 1664525u + 1013904223u) >> 8; }
};

// BGCNT with a random priority, character base, colour depth and map size; the screen bases
// stay in 16..31 so maps do not overlap the characters they use too much to be interesting.
std::uint16_t random_bgcnt(Lcg& rng) {
  return static_cast<std::uint16_t>((rng.next() & 3) | ((rng.next() & 3) << 2) |
                                    ((rng.next() & 1) << 7) | ((16 + rng.next() % 14) << 8) |
                                    ((rng.next() & 3) << 14));
}

void randomize_layer_registers(Scene& s, Lcg& rng) {
  for (std::uint32_t bg = 0; bg < 4; ++bg) {
    s.reg16(BG0CNT + 2 * bg, random_bgcnt(rng));
    s.reg16(BG0HOFS + 4 * bg, static_cast<std::uint16_t>(rng.next() & 0x1FF));
    s.reg16(BG0VOFS + 4 * bg, static_cast<std::uint16_t>(rng.next() & 0x1FF));
  }
}

Scene random_scene(std::uint32_t seed, std::uint16_t bldcnt, bool dense) {
  Scene s;
  Lcg rng{seed};
  for (std::uint32_t i = 0; i < 0x200; ++i) s.bg_color(i, static_cast<std::uint16_t>(rng.next()));
  for (std::uint32_t i = 0; i < 0x18000; ++i) {
    // About half the texels transparent, so layers show through each other.
    s.vram[i] = (rng.next() % 2 == 0) ? static_cast<std::uint8_t>(rng.next()) : 0;
    if (dense) {
      s.vram[i] |= 0x11;
    }
  }
  for (int n = 0; n < 128; ++n) {
    // Regular sprites only (bit 9 clear unless hidden), some semi-transparent.
    const auto a0 = static_cast<std::uint16_t>(rng.next() & 0xC4FF);
    s.sprite(n, a0, static_cast<std::uint16_t>(rng.next()), static_cast<std::uint16_t>(rng.next()));
  }
  randomize_layer_registers(s, rng);
  s.reg16(BLDCNT, bldcnt);
  s.reg16(BLDALPHA, static_cast<std::uint16_t>(rng.next() & 0x1F1F));
  s.reg16(BLDY, static_cast<std::uint16_t>(rng.next() & 0x1F));
  s.reg16(WINOUT, static_cast<std::uint16_t>(rng.next() & 0x3F3F));
  s.dispcnt = kBgEnableAll | kObjEnable | kObj1D;
  return s;
}

// Draws the frame on a native processor, a native one whose WIN0 covers the screen with every
// layer and effect enabled, and an extended one, calling between(line, scene, rng) before each
// line; the three must show the same native columns.
template <typename Between>
void expect_all_forms_agree(Scene& s, Between between) {
  gba::ws_clear_view_hooks();
  gba::GbaPpu plain;
  gba::GbaPpu windowed;
  gba::GbaPpu wide;
  wide.set_view_margins(kMargin, kMargin, 0, 0);
  Lcg rng{s.vram[0] + 1u};
  for (std::uint32_t y = 0; y < kLines; ++y) {
    between(y, s, rng);
    plain.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
    wide.render_scanline(y, s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
    Scene w = s;
    w.reg16(WIN0H, 240);            // columns 0..239
    w.reg16(WIN0V, kLines);         // lines 0..159
    w.reg16(WININ, 0x3F);
    const auto dispcnt = static_cast<std::uint16_t>(s.dispcnt | kWin0Enable);
    windowed.render_scanline(y, dispcnt, w.io.data(), w.vram.data(), w.oam.data(), w.pal.data());
  }
  const std::uint32_t wide_row = (240 + 2 * kMargin) * 3;
  for (std::uint32_t y = 0; y < kLines; ++y) {
    ASSERT_EQ(0, std::memcmp(plain.working_frame.data() + y * kRowBytes,
                             windowed.working_frame.data() + y * kRowBytes, kRowBytes))
        << "windowed, line " << y;
    ASSERT_EQ(0, std::memcmp(plain.working_frame.data() + y * kRowBytes,
                             wide.working_frame.data() + y * wide_row + kMargin * 3, kRowBytes))
        << "extended view, line " << y;
  }
}

struct StackCase {
  const char* name;
  std::uint16_t bldcnt;
  bool dense;
};
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

//                        name              BLDCNT  dense
const StackCase kCases[] = {
    {"NoEffects",         0x0000, false},
    {"AlphaBg0OverAll",   0x3E41, false},
    {"AlphaAllOverAll",   0x3F5F, false},
    {"BrightenBg1Bg2",    0x0086, false},
    {"DarkenEverything",  0x00FF, false},
    {"SemiSpritesOnly",   0x3F00, false},
    {"DenseNoEffects",    0x0000, true},
    {"DenseSpritesAlpha", 0x3F50, true},
};

class TextStack : public ::testing::TestWithParam<StackCase> {};

TEST_P(TextStack, FormsAgreeOnRandomScenes) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    Scene s = random_scene(seed * 104729, GetParam().bldcnt, GetParam().dense);
    expect_all_forms_agree(s, [](std::uint32_t, Scene&, Lcg&) {});
    if (HasFatalFailure()) {
      FAIL() << "seed " << seed;
    }
  }
}

TEST_P(TextStack, FormsAgreeWhenRegistersChangeBetweenLines) {
  Scene s = random_scene(31337, GetParam().bldcnt, GetParam().dense);
  expect_all_forms_agree(s, [](std::uint32_t y, Scene& scene, Lcg& rng) {
    if (y % 7 == 3) {
      randomize_layer_registers(scene, rng);
    }
    if (y % 19 == 11) {
      // A layer switched off or on, and the blend coefficients changed.
      scene.dispcnt ^= static_cast<std::uint16_t>(0x0100 << (rng.next() & 3));
      scene.reg16(BLDALPHA, static_cast<std::uint16_t>(rng.next() & 0x1F1F));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, TextStack, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
