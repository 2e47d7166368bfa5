// Plain 16-colour sprites reduced, when the sprite lists are rebuilt, to what painting one of
// their lines takes. Internal to the sprite pass.
#pragma once

#include <cstdint>

#include "gba/ppu/gba_ppu_line.h"
#include "gba/ppu/gba_ppu_sprite_attrs.h"
#include "gba/ppu/gba_ppu_sprite_paint.h"
#include "gba/ppu/gba_ppu_tile_row.h"

namespace gba::ppu_line {

// The pair decode passes 32-byte vectors; everything here is inlined, so the calling convention
// GCC warns about never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// A plain 16-colour sprite of an even number of blocks, wholly on screen, whose blocks all lie
// inside video RAM: worked out once when the sprite lists are rebuilt, so that a line of it is
// one row address and a straight walk over its pairs of blocks.
struct PairPlan {
  std::int32_t y;                 // top line
  std::uint32_t x;                // first column
  std::uint32_t pairs;            // pairs of blocks across
  std::uint32_t row_flip;         // h - 1 when vertically flipped, else 0: line r reads row r ^ row_flip
  std::int32_t first_block;       // offset in video RAM of the leftmost painted block's row 0
  std::int32_t block_step;        // bytes from one painted block to the next (negative if flipped)
  std::uint32_t block_row_bytes;  // bytes from one row of blocks to the next
  std::uint32_t bank_offset;      // offset of its 16-colour bank in palette RAM
  std::uint32_t order;            // index into kPairOrder
};

// Fills plan for sprite s; false when s does not qualify (it is then painted block by block).
inline bool plan_pairs(const Sprite& s, const SpriteTexels& t, PairPlan& plan) {
  constexpr std::int32_t kBlockSide = 8;
  constexpr std::uint32_t kTileBytes = 32;
  constexpr std::uint32_t kRowBytes = 4;
  constexpr std::uint32_t kBothFlipped = 3;
  if (s.affine || t.colors256 || s.w % (2 * kBlockSide) != 0 || s.x < 0 ||
      s.x + s.w > static_cast<std::int32_t>(kScreenWidth)) {
    return false;
  }
  const auto blocks_wide = static_cast<std::uint32_t>(s.w / kBlockSide);
  const auto blocks_high = static_cast<std::uint32_t>(s.h / kBlockSide);
  const std::uint32_t last_block =
      t.tile + (blocks_high - 1) * t.blocks_per_row + (blocks_wide - 1) * t.block_step;
  if (video::kObjTileBase + last_block * kTileBytes + kTileBytes - 1 > video::kVramLastByte) {
    return false;
  }
  const auto step = static_cast<std::int32_t>(t.block_step * kTileBytes);
  plan.y = s.y;
  plan.x = static_cast<std::uint32_t>(s.x);
  plan.pairs = blocks_wide / 2;
  // Heights are powers of two, so h - 1 - r is r with its low bits inverted.
  plan.row_flip = s.vflip ? static_cast<std::uint32_t>(s.h) - 1 : 0;
  plan.first_block = static_cast<std::int32_t>(video::kObjTileBase + t.tile * kTileBytes) +
                     (s.hflip ? static_cast<std::int32_t>(blocks_wide - 1) * step : 0);
  plan.block_step = s.hflip ? -step : step;
  plan.block_row_bytes = t.blocks_per_row * kTileBytes;
  plan.bank_offset = video::kObjPaletteOffset + 2 * t.bank;
  plan.order = s.hflip ? kBothFlipped : 0;
  static_assert(kRowBytes * kBlockSide == kTileBytes);
  return true;
}

// One line of a planned sprite, on a line without windows.
[[gnu::always_inline]] inline void paint_planned_pairs(const PairPlan& plan,
                                                       const std::uint8_t* vram,
                                                       const std::uint8_t* pal,
                                                       std::uint32_t line,
                                                       PaintContext<false>& ctx) {
  constexpr std::uint32_t kBlockSide = 8;
  constexpr std::uint32_t kRowBytes = 4;
  const std::uint32_t r = (line - static_cast<std::uint32_t>(plan.y)) ^ plan.row_flip;
  std::int32_t at = plan.first_block +
                    static_cast<std::int32_t>((r / kBlockSide) * plan.block_row_bytes +
                                              (r % kBlockSide) * kRowBytes);
  const std::int32_t step = plan.block_step;
  const SplitBank bank = split_bank(pal + plan.bank_offset);
  const TileRowBytes& order = kPairOrder[plan.order];
  std::uint32_t x = plan.x;
  for (std::uint32_t n = 0; n < plan.pairs; ++n, x += 2 * kBlockSide, at += 2 * step) {
    const std::uint64_t texels =
        load32(vram + at) | (std::uint64_t{load32(vram + at + step)} << 32);
    if (texels != 0) {
      ctx.put_pair(x, decode_16_color_pair(bank, bank, texels, order));
    }
  }
}

#pragma GCC diagnostic pop

}  // namespace gba::ppu_line
