// Rendering speed of the picture processor on a busy scene: four scrolled 16-colour text
// layers, 128 sprites of 16 x 16 (a few affine, a few semi-transparent) and alpha blending of
// BG0 over the layers below. Reports frames per second ("fps") of whole 160-line frames drawn
// line by line through render_scanline, as the running machine does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gba/gba_ppu.h"

namespace {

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

  BusyScene() {
    std::uint32_t seed = 0x12345678;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    for (std::uint32_t i = 0; i < 0x200; ++i) put16(pal, 2 * i, next() & 0x7FFF);
    // Character block 0: 512 tiles of noise with about one texel in eight transparent.
    for (std::uint32_t i = 0; i < 0x4000; ++i) {
      std::uint32_t byte = next() & 0xFF;
      if ((byte & 0x0F) < 2) byte &= 0xF0;
      if ((byte & 0xF0) < 0x20) byte &= 0x0F;
      vram[i] = static_cast<std::uint8_t>(byte);
    }
    // Four 256 x 256 maps in screen blocks 8, 9, 10, 11.
    for (std::uint32_t bg = 0; bg < 4; ++bg) {
      for (std::uint32_t e = 0; e < 1024; ++e) {
        const std::uint32_t entry = (next() & 0x1FF) | ((next() & 3) << 10) | ((next() & 0xF) << 12);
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
      std::uint32_t a0 = y | (0u << 14);                    // square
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

void BM_RenderBusyFrame(benchmark::State& state) {
  BusyScene scene;
  gba::GbaPpu ppu;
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
BENCHMARK(BM_RenderBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
