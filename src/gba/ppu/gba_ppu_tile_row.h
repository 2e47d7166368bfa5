// Decoding of 16-colour tile rows (8 texels of 4 bits), one or two at a time, into colours and
// opacity flags, shared by the text backgrounds and the sprites.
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

// The pair decode returns 32-byte vectors; it is always inlined, so the calling convention GCC
// warns about never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Two decoded 16-colour tile rows: 16 colours, and 16 flags (0xFF where the texel is opaque).
using PairColors = std::uint16_t __attribute__((vector_size(32)));
struct DecodedPair {
  PairColors colors;
  TileRowBytes opaque;
};

// Texel order of a decoded pair of tile rows by the two tiles' horizontal flips (bit 0 for the
// left tile, bit 1 for the right one).
inline constexpr TileRowBytes kPairOrder[4] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 2, 3, 4, 5, 6, 7, 15, 14, 13, 12, 11, 10, 9, 8},
    {7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8}};

// Two neighbouring 16-colour tile rows (the left one in the low word of texels) decoded as 16
// entries: the nibble split, texel order and opacity are worked once for both, and each tile's
// bank is looked up for the whole vector, the halves then taken from the right one.
[[gnu::always_inline]] inline DecodedPair decode_16_color_pair(const SplitBank& left,
                                                               const SplitBank& right,
                                                               std::uint64_t texels,
                                                               const TileRowBytes& order) {
  constexpr TileRowBytes kInterleave = {0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23};
  constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0F;
  constexpr unsigned kNibbleBits = 4;
  using RowWords = std::uint64_t __attribute__((vector_size(16)));
  const RowWords row = RowWords{texels, 0};
  const auto low_nibbles = reinterpret_cast<TileRowBytes>(row & kLowNibbles);
  const auto high_nibbles = reinterpret_cast<TileRowBytes>((row >> kNibbleBits) & kLowNibbles);
  const TileRowBytes index =
      __builtin_shuffle(__builtin_shuffle(low_nibbles, high_nibbles, kInterleave), order);
  const auto halves = [](TileRowBytes a, TileRowBytes b) {
    return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31);
  };
  const TileRowBytes out_low =
      halves(__builtin_shuffle(left.low, index), __builtin_shuffle(right.low, index));
  const TileRowBytes out_high =
      halves(__builtin_shuffle(left.high, index), __builtin_shuffle(right.high, index));
  using ColorBytes = std::uint8_t __attribute__((vector_size(32)));
  const ColorBytes colors = __builtin_shufflevector(
      out_low, out_high, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23, 8, 24, 9, 25,
      10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  // Indices are 0..15, so a signed compare with zero gives the flags in one step.
  using SignedBytes = std::int8_t __attribute__((vector_size(16)));
  return DecodedPair{
      reinterpret_cast<PairColors>(colors),
      reinterpret_cast<TileRowBytes>(reinterpret_cast<SignedBytes>(index) > 0)};
}

#pragma GCC diagnostic pop

}  // namespace gba::ppu_line
