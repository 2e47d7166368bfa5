// Object attribute decoding and sprite texel fetches.
#include "gba/ppu/gba_ppu_sprite_attrs.h"

namespace gba::ppu_line {

namespace {

// Attribute 1.
constexpr std::uint16_t kAttr1XMask = 0x1FF;
constexpr std::uint16_t kAttr1XSign = 0x100;
constexpr std::int32_t kXRange = 512;
constexpr unsigned kAttr1GroupShift = 9;
constexpr std::uint16_t kAttr1GroupMask = 0x1F;
constexpr std::uint16_t kAttr1HFlip = 1u << 12;
constexpr std::uint16_t kAttr1VFlip = 1u << 13;
// Attribute 2.
constexpr std::uint16_t kAttr2TileMask = 0x3FF;
constexpr unsigned kAttr2PriorityShift = 10;
constexpr unsigned kAttr2BankShift = 12;
constexpr std::uint32_t kColorsPerBank = 16;

constexpr std::uint32_t kTwoBits = 0x3;

// Affine group k: PA, PB, PC, PD in the fourth halfword of entries 4k .. 4k + 3.
constexpr std::uint32_t kGroupBytes = 32;
constexpr std::uint32_t kPaOffset = 6;
constexpr std::uint32_t kPbOffset = 14;
constexpr std::uint32_t kPcOffset = 22;
constexpr std::uint32_t kPdOffset = 30;

constexpr std::uint32_t kTileBytes = 32;
constexpr std::uint32_t k2DBlocksPerRow = 32;
constexpr std::uint32_t kBlockSide = 8;
constexpr std::uint32_t k4bppRowBytes = 4;
constexpr std::uint32_t k8bppRowBytes = 8;

}  // namespace

// On false, out may be partly written, so callers must not use it; on true, every field has been
// set.
bool decode_sprite(const std::uint8_t* oam, std::uint32_t entry, std::uint16_t dispcnt,
                   Sprite& out) {
  const std::uint8_t* p = oam + entry * kOamEntryBytes;
  const std::uint16_t a0 = load16(p);
  const std::uint16_t a1 = load16(p + 2);
  const std::uint16_t a2 = load16(p + 4);
  out.affine = (a0 & kAttr0Affine) != 0;
  // Bit 9 hides a non-affine entry but doubles the box of an affine one, so it can only be read
  // once the affine bit is known.
  if (!out.affine && (a0 & kAttr0DoubleOrOff) != 0) {
    return false;
  }
  const std::uint32_t shape = (a0 >> kAttr0ShapeShift) & kTwoBits;
  // Must come before the size lookup: kSpriteWH has rows for shapes 0 to 2 only.
  if (shape == kShapeProhibited) {
    return false;
  }
  out.tile = a2 & kAttr2TileMask;
  if ((dispcnt & video::kDispcntModeMask) >= video::kFirstBitmapMode &&
      out.tile < kFirstBitmapObjTile) {
    return false;
  }
  const SpriteSize size = kSpriteWH[shape][(a1 >> kAttr1SizeShift) & kTwoBits];
  out.entry = entry;
  out.w = size.w;
  out.h = size.h;
  out.y = a0 & kAttr0YMask;
  // A y of 250 becomes -6, so the sprite's first six rows fall above the screen.
  if (out.y >= static_cast<std::int32_t>(kScreenHeight)) {
    out.y -= kYWrap;
  }
  out.x = a1 & kAttr1XMask;
  // Nine-bit two's complement: 0x1FF is 511 and becomes -1.
  if ((a1 & kAttr1XSign) != 0) {
    out.x -= kXRange;
  }
  out.priority = (a2 >> kAttr2PriorityShift) & kTwoBits;
  // Stored as a palette index, not a bank number: bank 3 gives 48, to which row_texel adds the
  // texel's nibble.
  out.bank = (a2 >> kAttr2BankShift) * kColorsPerBank;
  out.obj_mode = (a0 >> kAttr0ModeShift) & kTwoBits;
  out.double_size = out.affine && (a0 & kAttr0DoubleOrOff) != 0;
  out.colors256 = (a0 & kAttr0256Colors) != 0;
  out.affine_group = (a1 >> kAttr1GroupShift) & kAttr1GroupMask;
  // The flip bits 12 and 13 are also the top bits of the affine group field, so an affine sprite
  // must ignore them.
  out.hflip = !out.affine && (a1 & kAttr1HFlip) != 0;
  out.vflip = !out.affine && (a1 & kAttr1VFlip) != 0;
  return true;
}

// The parameters are signed with 8 fraction bits: 0x0100 reads as 256, one texel per pixel, and
// 0xFF00 as -256, which mirrors.
AffineParams sprite_affine_params(const std::uint8_t* oam, std::uint32_t group) {
  const std::uint8_t* g = oam + group * kGroupBytes;
  return AffineParams{static_cast<std::int16_t>(load16(g + kPaOffset)),
                      static_cast<std::int16_t>(load16(g + kPbOffset)),
                      static_cast<std::int16_t>(load16(g + kPcOffset)),
                      static_cast<std::int16_t>(load16(g + kPdOffset))};
}

// Only stores the vram pointer, so the line cache can pass null and set it before painting.
SpriteTexels sprite_texels(const Sprite& sprite, const std::uint8_t* vram, std::uint16_t dispcnt) {
  SpriteTexels t;
  t.vram = vram;
  t.tile = sprite.tile;
  t.bank = sprite.bank;
  t.colors256 = sprite.colors256;
  // A 256-colour block takes 64 bytes, two 32-byte tile numbers.
  t.block_step = sprite.colors256 ? 2 : 1;
  if ((dispcnt & video::kDispcntObj1D) != 0) {
    // Rows of blocks follow each other directly: a sprite 32 wide steps 4 tile numbers per row, or
    // 8 with 256 colours.
    t.blocks_per_row = static_cast<std::uint32_t>(sprite.w) / kBlockSide * t.block_step;
  } else {
    t.blocks_per_row = k2DBlocksPerRow;
  }
  return t;
}

// For tile 1023 in 256 colours, row 3 still fits, but row 4 starts at 0x18000, so the loop reads
// nothing and the row is transparent.
std::uint64_t SpriteTexels::clipped_block_row(std::uint32_t address, std::uint32_t row_bytes) const {
  std::uint64_t packed = 0;
  for (std::uint32_t k = 0; k < row_bytes && address + k <= video::kVramLastByte; ++k) {
    // Byte k lands in bits 8k and up, the same order as the direct loads in block_row.
    packed |= std::uint64_t{vram[address + k]} << (8 * k);
  }
  return packed;
}

}  // namespace gba::ppu_line
