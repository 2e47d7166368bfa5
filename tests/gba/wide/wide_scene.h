// Helpers for pictures of the extended view: a picture processor with margins rendering a scene
// into a whole view frame, pixel access by view or native coordinates, and simple recording
// producers for the hooks.
#pragma once

#include <cstdint>
#include <vector>

#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/ppu/ppu_scene.h"

namespace wide_test {

using ppu_test::Rgb;

// A rendered view frame with its geometry.
struct View {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
  std::vector<std::uint8_t> bytes;

  Rgb at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = bytes.data() + (std::size_t{y} * width + x) * 3;
    return Rgb{p[0], p[1], p[2]};
  }
  // Native coordinates: x may be negative (left margin) or beyond 239; y likewise.
  Rgb native(int x, int y) const {
    return at(static_cast<std::uint32_t>(x + static_cast<int>(left)),
              static_cast<std::uint32_t>(y + static_cast<int>(top)));
  }
};

inline View render_view(const ppu_test::Scene& s, std::uint32_t left, std::uint32_t right,
                        std::uint32_t top = 0, std::uint32_t bottom = 0) {
  gba::GbaPpu ppu;
  ppu.set_view_margins(left, right, top, bottom);
  View v{ppu.view_width(), ppu.view_height(), ppu.margin_left, ppu.margin_top, {}};
  v.bytes.assign(std::size_t{v.width} * v.height * 3, 0xCD);
  ppu.render(v.bytes.data(), s.dispcnt, s.io.data(), s.vram.data(), s.oam.data(), s.pal.data());
  return v;
}

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

// Screen block and character block the text-background scenes use.
inline constexpr std::uint32_t kCharBase = 0x4000;
inline constexpr std::uint32_t kScreenBase = 0xC000;  // screen block 24

// A 16-colour text BG0 whose map entry in tile column c, row r shows palette bank
// (c * 7 + r * 3) % 16 through one solid tile, so every 8 x 8 cell has a colour of its position.
inline std::uint16_t bank_color(std::uint32_t bank) {
  return ppu_test::bgr(bank * 2 + 1, 31 - bank, (bank * 5) % 32);
}
inline std::uint32_t cell_bank(std::uint32_t column, std::uint32_t row) {
  return (column * 7 + row * 3) % 16;
}
inline Rgb cell_rgb(std::uint32_t column, std::uint32_t row) {
  return ppu_test::rgb(bank_color(cell_bank(column, row)));
}
inline void striped_bg0(ppu_test::Scene& s, bool wide_map) {
  s.solid_tile4(kCharBase, 1, 1);
  const std::uint32_t columns = wide_map ? 64 : 32;
  for (std::uint32_t r = 0; r < 32; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint32_t bank = cell_bank(c, r);
      const std::uint32_t block = c / 32;
      s.vram16(kScreenBase + block * 2048 + r * 64 + (c % 32) * 2,
               static_cast<std::uint16_t>(1 | (bank << 12)));
    }
  }
  for (std::uint32_t bank = 0; bank < 16; ++bank) {
    s.bg_color(bank * 16 + 1, bank_color(bank));
  }
  s.reg16(ppu_test::BG0CNT, static_cast<std::uint16_t>((1 << 2) | (24 << 8) | (wide_map ? 0x4000 : 0)));
  s.dispcnt = 0x0100;  // mode 0, BG0
}

}  // namespace wide_test
