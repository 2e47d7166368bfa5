/*
 * Runs the real compositor one line at a time and returns the pixels as Rgb rows; a frame is 160
 * separate line renders.
 */
#include "ppu_scene.h"

#include "gba/ppu/gba_ppu_compositor.h"

namespace ppu_test {

std::array<Rgb, kWidth> Scene::line(std::uint32_t y) const {
  // The nonzero fill keeps pixels left unwritten from passing as black.
  std::vector<std::uint8_t> out(kWidth * kHeight * 3, 0xCD);
  gba::render_scanline_internal(out.data(), y, dispcnt, io.data(), vram.data(), oam.data(), pal.data());
  std::array<Rgb, kWidth> row{};
  for (int x = 0; x < kWidth; ++x) {
    const std::uint8_t* p = out.data() + (y * kWidth + x) * 3;
    row[x] = Rgb{p[0], p[1], p[2]};
  }
  return row;
}

std::vector<std::array<Rgb, kWidth>> Scene::frame() const {
  std::vector<std::array<Rgb, kWidth>> rows;
  for (int y = 0; y < kHeight; ++y) rows.push_back(line(y));
  return rows;
}

}  // namespace ppu_test
