// Decoding of one 16-colour tile row (8 texels of 4 bits) into colours and opacity flags, shared
// by the text backgrounds and the sprites.
#pragma once

#include <cstdint>
#include <cstring>

namespace gba::ppu_line {

using TileRowBytes = std::uint8_t __attribute__((vector_size(16)));

// The 16 colours of a palette bank (32 bytes) split into a table of low bytes and one of high
// bytes, so that each table can be looked up by 8 texels at once with a byte shuffle.
struct SplitBank {
  TileRowBytes low;
  TileRowBytes high;
};
[[gnu::always_inline]] inline SplitBank split_bank(const std::uint8_t* bank_colors) {
  constexpr TileRowBytes kLowBytes = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
  constexpr TileRowBytes kHighBytes = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31};
  TileRowBytes first;
  TileRowBytes second;
  std::memcpy(&first, bank_colors, sizeof first);
  std::memcpy(&second, bank_colors + sizeof first, sizeof second);
  return SplitBank{__builtin_shuffle(first, second, kLowBytes),
                   __builtin_shuffle(first, second, kHighBytes)};
}

// Texel order of a decoded row: as stored, or mirrored (texel k taken from texel 7 - k), which
// draws a horizontally flipped tile row without reordering its nibbles first.
inline constexpr TileRowBytes kTexelOrder[2] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15}};

// Decodes one 16-colour tile row (8 texels of 4 bits) through a split bank, in the given texel
// order: a byte shuffle on hosts that have one, in place of 8 dependent palette loads. Writes 8
// colours and 8 flags (0xFF where the texel is opaque, 0 where clear). Meant to be inlined into code built for
// such hosts.
[[gnu::always_inline]] inline void decode_16_color_split(const SplitBank& bank,
                                                         std::uint32_t texels,
                                                         const TileRowBytes& order,
                                                         std::uint16_t* color,
                                                         std::uint8_t* opaque) {
  constexpr std::uint32_t kTexels = 8;
  // Texel k is the low nibble of byte k / 2 for even k and its high nibble for odd k; the same
  // interleave later pairs the low and high bytes of each colour.
  constexpr TileRowBytes kInterleave = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  constexpr std::uint32_t kLowNibbles = 0x0F0F0F0F;
  constexpr unsigned kNibbleBits = 4;
  // The nibbles are split in a vector register: the row goes there once.
  using RowWords = std::uint32_t __attribute__((vector_size(16)));
  const RowWords row = RowWords{texels, 0, 0, 0};
  const auto low_nibbles = reinterpret_cast<TileRowBytes>(row & kLowNibbles);
  const auto high_nibbles = reinterpret_cast<TileRowBytes>((row >> kNibbleBits) & kLowNibbles);
  const TileRowBytes index =
      __builtin_shuffle(__builtin_shuffle(low_nibbles, high_nibbles, kInterleave), order);
  const TileRowBytes out_low = __builtin_shuffle(bank.low, index);
  const TileRowBytes out_high = __builtin_shuffle(bank.high, index);
  const TileRowBytes colors = __builtin_shuffle(out_low, out_high, kInterleave);
  // Indices are 0..15, so a signed compare with zero gives the flags in one step.
  using SignedBytes = std::int8_t __attribute__((vector_size(16)));
  const auto flags = reinterpret_cast<TileRowBytes>(reinterpret_cast<SignedBytes>(index) > 0);
  std::memcpy(color, &colors, sizeof colors);
  std::memcpy(opaque, &flags, kTexels);
}

}  // namespace gba::ppu_line
