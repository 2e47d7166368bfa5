// Decoding of object attribute memory: one sprite entry's attributes and size, the affine
// parameter groups, and texel fetches from the sprite half of video RAM.
#pragma once

#include <array>
#include <cstdint>

#include "gba/ppu/gba_ppu_line.h"

namespace gba::ppu_line {

inline constexpr std::uint32_t kSpriteCount = 128;
inline constexpr std::uint32_t kOamEntryBytes = 8;
inline constexpr std::uint32_t kObjModeNormal = 0;
inline constexpr std::uint32_t kObjModeSemiTransparent = 1;
inline constexpr std::uint32_t kObjModeWindow = 2;
inline constexpr std::uint32_t kObjModeProhibited = 3;
inline constexpr std::uint32_t kFirstBitmapObjTile = 512;  // lower tiles overlap the bitmap
inline constexpr std::int32_t kUnitScale = 256;            // 1/256 units

// Attribute 0.
inline constexpr std::uint16_t kAttr0YMask = 0xFF;
inline constexpr std::uint16_t kAttr0Affine = 1u << 8;
inline constexpr std::uint16_t kAttr0DoubleOrOff = 1u << 9;  // double size if affine, else hidden
inline constexpr unsigned kAttr0ModeShift = 10;
inline constexpr std::uint16_t kAttr0256Colors = 1u << 13;
inline constexpr unsigned kAttr0ShapeShift = 14;
// Attribute 1.
inline constexpr unsigned kAttr1SizeShift = 14;
inline constexpr std::uint32_t kShapeProhibited = 3;
inline constexpr std::int32_t kYWrap = 256;  // a y of 160 or more starts above the screen

// kSpriteWH: width and height in pixels by shape (square, wide, tall) and size.
struct SpriteSize {
  std::uint8_t w;
  std::uint8_t h;
};
inline constexpr SpriteSize kSpriteWH[3][4] = {
    //  size 0     size 1     size 2     size 3
    {{8, 8},   {16, 16}, {32, 32}, {64, 64}},  // square
    {{16, 8},  {32, 8},  {32, 16}, {64, 32}},  // wide
    {{8, 16},  {8, 32},  {16, 32}, {32, 64}},  // tall
};

struct Sprite {
  std::uint32_t entry;
  std::int32_t x;
  std::int32_t y;
  std::int32_t w;
  std::int32_t h;
  std::uint32_t tile;
  std::uint32_t priority;
  std::uint32_t bank;  // first palette entry of the 16-colour bank
  std::uint32_t obj_mode;
  std::uint32_t affine_group;
  bool affine;
  bool double_size;
  bool colors256;
  bool hflip;
  bool vflip;
  std::int32_t box_w() const { return affine && double_size ? 2 * w : w; }
  std::int32_t box_h() const { return affine && double_size ? 2 * h : h; }
};

// Height of an entry's box on screen, indexed by attribute 0 bits 8-15 (affine, double size /
// hidden, mode, mosaic, colours, shape) and attribute 1 bits 14-15 (size): (bits 8-15) * 4 +
// size. 0 for an entry that is never drawn (hidden, or shape 3).
inline constexpr unsigned kAttr0HighShift = 8;
inline constexpr std::uint32_t kBoxIndexCount = 256 * 4;
inline constexpr auto kSpriteBoxHeight = [] {
  std::array<std::uint8_t, kBoxIndexCount> table{};
  for (std::uint32_t high = 0; high < 256; ++high) {
    const std::uint32_t shape = high >> (kAttr0ShapeShift - kAttr0HighShift);
    const bool affine = (high & (kAttr0Affine >> kAttr0HighShift)) != 0;
    const bool double_or_off = (high & (kAttr0DoubleOrOff >> kAttr0HighShift)) != 0;
    for (std::uint32_t size = 0; size < 4; ++size) {
      std::uint8_t h = 0;
      if (shape != kShapeProhibited && (affine || !double_or_off)) {
        h = kSpriteWH[shape][size].h;
        if (affine && double_or_off) h = static_cast<std::uint8_t>(2 * h);
      }
      table[high * 4 + size] = h;
    }
  }
  return table;
}();

// Quick rejection from the first four bytes of the entry alone: false when entry n is hidden or
// its box misses the line. Runs for every entry on every line, before any full decode.
inline bool sprite_may_cover(const std::uint8_t* oam, std::uint32_t entry, std::uint32_t line) {
  // Attribute 0 (y in bits 0-7, bits 8-15 above it) and attribute 1 (size in bits 30-31 here).
  constexpr unsigned kHighToIndexShift = kAttr0HighShift - 2;
  constexpr std::uint32_t kHighIndexMask = 0xFF << 2;
  constexpr unsigned kSizeToIndexShift = 16 + kAttr1SizeShift;
  const std::uint32_t head = load32(oam + entry * kOamEntryBytes);
  const std::uint32_t y0 = head & kAttr0YMask;
  const std::uint32_t index = ((head >> kHighToIndexShift) & kHighIndexMask) | (head >> kSizeToIndexShift);
  const std::int32_t y = static_cast<std::int32_t>(y0) - (y0 >= kScreenHeight ? kYWrap : 0);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(line) - y) < kSpriteBoxHeight[index];
}

// Decodes entry n; false when the entry is not drawn at all in this display mode (disabled,
// shape 3, or a low tile number in a bitmap mode). The caller filters the sprite mode.
bool decode_sprite(const std::uint8_t* oam, std::uint32_t entry, std::uint16_t dispcnt,
                   Sprite& out);

struct AffineParams {
  std::int32_t pa;
  std::int32_t pb;
  std::int32_t pc;
  std::int32_t pd;
};
AffineParams sprite_affine_params(const std::uint8_t* oam, std::uint32_t group);

// Tile numbering inside a sprite for the current mapping; texel() returns the palette index
// within the object palette (0 is transparent).
struct SpriteTexels {
  const std::uint8_t* vram;
  std::uint32_t tile;
  std::uint32_t blocks_per_row;  // 1D: width / 8; 2D: the 32-tile row of the sprite area
  std::uint32_t block_step;      // tile numbers per 8x8 block across a row (1, or 2 for 256c)
  std::uint32_t bank;
  bool colors256;

  std::uint32_t block_tile(std::uint32_t bx, std::uint32_t by) const {
    return tile + by * blocks_per_row + bx * block_step;
  }
  // Packed row of 8 texels of a block (4 or 8 bits each, leftmost in the low bits); texels
  // whose address lies past the end of video RAM read as 0.
  std::uint64_t block_row(std::uint32_t block, std::uint32_t row) const {
    constexpr std::uint32_t kTileBytes = 32;
    constexpr std::uint32_t k4bppRowBytes = 4;
    constexpr std::uint32_t k8bppRowBytes = 8;
    const std::uint32_t row_bytes = colors256 ? k8bppRowBytes : k4bppRowBytes;
    const std::uint32_t address = video::kObjTileBase + block * kTileBytes + row * row_bytes;
    if (address + row_bytes - 1 <= video::kVramLastByte) [[likely]] {
      return colors256 ? (std::uint64_t{load32(vram + address + 4)} << 32) | load32(vram + address)
                       : load32(vram + address);
    }
    return clipped_block_row(address, row_bytes);
  }
  // The bytes of a row that reaches past the end of video RAM; the missing ones read as 0.
  std::uint64_t clipped_block_row(std::uint32_t address, std::uint32_t row_bytes) const;
  // Inline: affine sprites fetch every texel through it.
  std::uint32_t texel(std::uint32_t u, std::uint32_t v) const;
};
SpriteTexels sprite_texels(const Sprite& sprite, const std::uint8_t* vram, std::uint16_t dispcnt);

// Palette index of texel c (0..7) in a packed block row; 0 is transparent.
inline std::uint32_t row_texel(const SpriteTexels& t, std::uint64_t row, std::uint32_t c) {
  if (t.colors256) {
    return static_cast<std::uint32_t>(row >> (8 * c)) & 0xFF;
  }
  const std::uint32_t nibble = static_cast<std::uint32_t>(row >> (4 * c)) & 0xF;
  return nibble == 0 ? 0 : t.bank + nibble;
}

inline std::uint32_t SpriteTexels::texel(std::uint32_t u, std::uint32_t v) const {
  constexpr std::uint32_t kBlockSide = 8;
  const std::uint64_t row = block_row(block_tile(u / kBlockSide, v / kBlockSide), v % kBlockSide);
  return row_texel(*this, row, u % kBlockSide);
}

}  // namespace gba::ppu_line
