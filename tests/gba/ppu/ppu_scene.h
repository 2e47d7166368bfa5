// A tiny machine image for picture tests: the I/O registers, video RAM, OAM and palette as
// plain arrays, with setters that speak in register and tile terms, and helpers to render one
// line and to state expected colours without going through the compositor.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace ppu_test {

inline constexpr int kWidth = 240;
inline constexpr int kHeight = 160;

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};
inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}

// Independent expansion of a BGR555 colour (each 5-bit channel to 8 bits).
constexpr Rgb rgb(std::uint16_t c) {
  auto e = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
  return Rgb{e(c & 31), e((c >> 5) & 31), e((c >> 10) & 31)};
}
constexpr std::uint16_t bgr(unsigned r, unsigned g, unsigned b) {
  return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

class Scene {
 public:
  std::vector<std::uint8_t> io = std::vector<std::uint8_t>(0x400, 0);
  std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(0x18000, 0);
  std::vector<std::uint8_t> oam = std::vector<std::uint8_t>(0x400, 0);
  std::vector<std::uint8_t> pal = std::vector<std::uint8_t>(0x400, 0);
  std::uint16_t dispcnt = 0;

  void reg16(std::uint32_t offset, std::uint16_t value) {
    io[offset] = static_cast<std::uint8_t>(value);
    io[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void reg32(std::uint32_t offset, std::uint32_t value) {
    reg16(offset, static_cast<std::uint16_t>(value));
    reg16(offset + 2, static_cast<std::uint16_t>(value >> 16));
  }
  void vram16(std::uint32_t offset, std::uint16_t value) {
    vram[offset] = static_cast<std::uint8_t>(value);
    vram[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  void bg_color(std::uint32_t index, std::uint16_t color) { put16(pal, 2 * index, color); }
  void obj_color(std::uint32_t index, std::uint16_t color) { put16(pal, 0x200 + 2 * index, color); }

  // A 16-colour tile whose every texel has value `nibble`, at char base + tile * 32.
  void solid_tile4(std::uint32_t base, std::uint32_t tile, std::uint8_t nibble) {
    for (int i = 0; i < 32; ++i) vram[base + tile * 32 + i] = static_cast<std::uint8_t>(nibble * 0x11);
  }
  void texel4(std::uint32_t base, std::uint32_t tile, int x, int y, std::uint8_t nibble) {
    std::uint8_t& b = vram[base + tile * 32 + y * 4 + x / 2];
    b = (x & 1) ? static_cast<std::uint8_t>((b & 0x0F) | (nibble << 4))
                : static_cast<std::uint8_t>((b & 0xF0) | nibble);
  }
  void solid_tile8(std::uint32_t base, std::uint32_t tile, std::uint8_t index) {
    for (int i = 0; i < 64; ++i) vram[base + tile * 64 + i] = index;
  }
  void sprite(int n, std::uint16_t a0, std::uint16_t a1, std::uint16_t a2) {
    put16(oam, n * 8, a0);
    put16(oam, n * 8 + 2, a1);
    put16(oam, n * 8 + 4, a2);
  }
  void sprite_affine(int group, std::int16_t pa, std::int16_t pb, std::int16_t pc, std::int16_t pd) {
    put16(oam, group * 32 + 6, static_cast<std::uint16_t>(pa));
    put16(oam, group * 32 + 14, static_cast<std::uint16_t>(pb));
    put16(oam, group * 32 + 22, static_cast<std::uint16_t>(pc));
    put16(oam, group * 32 + 30, static_cast<std::uint16_t>(pd));
  }
  // Hides every sprite (attribute 0 bit 9 without bit 8).
  void hide_all_sprites() {
    for (int n = 0; n < 128; ++n) sprite(n, 0x0200, 0, 0);
  }

  std::array<Rgb, kWidth> line(std::uint32_t y) const;
  std::vector<std::array<Rgb, kWidth>> frame() const;

 private:
  static void put16(std::vector<std::uint8_t>& v, std::uint32_t off, std::uint16_t value) {
    v[off] = static_cast<std::uint8_t>(value);
    v[off + 1] = static_cast<std::uint8_t>(value >> 8);
  }
};

// Display register offsets as the tests spell them.
inline constexpr std::uint32_t BG0CNT = 0x08, BG1CNT = 0x0A, BG2CNT = 0x0C, BG3CNT = 0x0E;
inline constexpr std::uint32_t BG0HOFS = 0x10, BG0VOFS = 0x12;
inline constexpr std::uint32_t BG2PA = 0x20, BG2PB = 0x22, BG2PC = 0x24, BG2PD = 0x26;
inline constexpr std::uint32_t BG2X = 0x28, BG2Y = 0x2C;
inline constexpr std::uint32_t BG3PA = 0x30, BG3PD = 0x36, BG3X = 0x38, BG3Y = 0x3C;
inline constexpr std::uint32_t WIN0H = 0x40, WIN1H = 0x42, WIN0V = 0x44, WIN1V = 0x46;
inline constexpr std::uint32_t WININ = 0x48, WINOUT = 0x4A;
inline constexpr std::uint32_t BLDCNT = 0x50, BLDALPHA = 0x52, BLDY = 0x54;

}  // namespace ppu_test
