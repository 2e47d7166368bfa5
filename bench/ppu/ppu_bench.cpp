// Rendering speed of the picture processor on busy scenes: four scrolled 16-colour text
// layers, 128 sprites of 16 x 16 (a few affine, a few semi-transparent) and alpha blending of
// BG0 over the layers below. Reports frames per second ("fps") of whole 160-line frames drawn
// line by line through render_scanline, as the running machine does, natively and in the
// extended view.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gba/ppu/gba_ppu.h"

namespace {

// Builds one of two scenes:
// - kGameLike: what a busy racing screen looks like: an opaque far layer (BG3), scenery with
//   gaps (BG2, 60% of tiles drawn), the track and roadside objects (BG1, 40%), a sparse HUD
//   (BG0, 15%) blended over everything, and 128 sprites of 16 x 16.
// - kNoise: every tile of every layer drawn with one texel in eight transparent, the worst case
//   for layer culling.
enum class SceneKind { kGameLike, kNoise };

struct BusyScene {
  std::vector<std::uint8_t> io = std::vector<std::uint8_t>(0x400, 0);
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(0x18000, 0);
  std::vector<std::uint8_t> oam = std::vector<std::uint8_t>(0x400, 0);
  std::vector<std::uint8_t> pal = std::vector<std::uint8_t>(0x400, 0);
  std::uint16_t dispcnt = 0;

  static void put16(std::vector<std::uint8_t>& v, std::uint32_t at, std::uint32_t value) {
    v[at] = static_cast<std::uint8_t>(value);
    v[at + 1] = static_cast<std::uint8_t>(value >> 8);
  }

  explicit BusyScene(SceneKind kind) {
    std::uint32_t seed = 0x12345678;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (std::uint32_t i = 0; i < 0x200; ++i) put16(pal, 2 * i, next() & 0x7FFF);
    // Character block 0: tile 0 empty, tiles 1..511 of 16-colour noise; in the game-like scene
    // the texels are opaque, in the noise scene about one in eight is transparent.
    for (std::uint32_t i = 32; i < 0x4000; ++i) {
      std::uint32_t byte = next() & 0xFF;
      if (kind == SceneKind::kGameLike) {
        byte |= 0x11;
      } else {
        if ((byte & 0x0F) < 2) byte &= 0xF0;
        if ((byte & 0xF0) < 0x20) byte &= 0x0F;
      }
      vram[i] = static_cast<std::uint8_t>(byte);
    }
    // Share of drawn tiles per layer (percent), BG0..BG3.
    const std::uint32_t drawn[4] = {15, 40, 60, 100};
    for (std::uint32_t bg = 0; bg < 4; ++bg) {
      for (std::uint32_t e = 0; e < 1024; ++e) {
        const bool draw = kind == SceneKind::kNoise || next() % 100 < drawn[bg];
        const std::uint32_t tile = draw ? 1 + next() % 511 : 0;
        const std::uint32_t entry = tile | ((next() & 3) << 10) | ((next() & 0xF) << 12);
        put16(vram, (8 + bg) * 2048 + 2 * e, entry);
      }
      put16(io, 0x08 + 2 * bg, bg | ((8 + bg) << 8));  // priority bg, screen base 8 + bg
      put16(io, 0x10 + 4 * bg, 13 * bg + 5);             // scroll
      put16(io, 0x12 + 4 * bg, 7 * bg + 3);
    }
    // Sprite tiles at 0x10000: 16-colour noise, and 128 sprites of 16 x 16 spread over the screen.
    for (std::uint32_t i = 0x10000; i < 0x14000; ++i) vram[i] = static_cast<std::uint8_t>(next() | 0x11);
    for (std::uint32_t n = 0; n < 128; ++n) {
      const std::uint32_t y = (n * 37) % 150;
      const std::uint32_t x = (n * 53) % 230;
      std::uint32_t a0 = y;                                 // square
      if (n % 16 == 0) a0 |= 0x0100;                        // some affine
      if (n % 5 == 0) a0 |= 0x0400;                         // some semi-transparent
      const std::uint32_t a1 = x | (1u << 14);              // size 16 x 16
      const std::uint32_t a2 = ((n * 4) & 0x1FF) | ((n & 3) << 10) | ((n & 15) << 12);
      put16(oam, n * 8, a0);
      put16(oam, n * 8 + 2, a1);
      put16(oam, n * 8 + 4, a2);
    }
    put16(oam, 6, 0x0100);   // affine group 0: identity
    put16(oam, 30, 0x0100);
    put16(io, 0x50, 0x0001 | (1u << 6) | (0x3E << 8));  // BG0 over BG1-3, OBJ, backdrop
    put16(io, 0x52, 10 | (6 << 8));
    dispcnt = 0x1F00 | 0x0040;  // mode 0, BG0-BG3, sprites, 1D mapping
  }
};

void render_frames(benchmark::State& state, SceneKind kind, std::uint32_t side_margin = 0) {
  const BusyScene scene(kind);
  gba::GbaPpu ppu;
  ppu.set_view_margins(side_margin, side_margin, 0, 0);
  for (auto _ : state) {
    for (std::uint32_t line = 0; line < 160; ++line) {
      ppu.render_scanline(line, scene.dispcnt, scene.io.data(), scene.vram.data(),
                          scene.oam.data(), scene.pal.data());
    }
    benchmark::DoNotOptimize(ppu.working_frame.data());
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
void BM_RenderBusyFrame(benchmark::State& state) { render_frames(state, SceneKind::kGameLike); }
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderNoiseFrame(benchmark::State& state) { render_frames(state, SceneKind::kNoise); }
BENCHMARK(BM_RenderNoiseFrame)->Unit(benchmark::kMicrosecond);

// The extended view at 400 x 160 (80 columns each side) with no producer installed: the same
// passes over a row 5/3 as wide.
void BM_RenderWideFrame(benchmark::State& state) { render_frames(state, SceneKind::kGameLike, 80); }
BENCHMARK(BM_RenderWideFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
