// The painted sprite layer of a native line, the writes into it from the sprite pass's plain
// and affine paths, and its offer to the line's layers. Internal to the sprite pass.
#pragma once

#include <cstdint>
#include <cstring>

#include "gba/ppu/gba_ppu_line.h"
#include "gba/ppu/gba_ppu_tile_row.h"

namespace gba::ppu_line {

// The vector helpers below take and return 32-byte vectors; they are internal and always
// inlined, so the calling convention GCC warns about never applies.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The sprite layer of the line, one entry per native column.
struct PaintedRow {
  std::uint32_t rank[kScreenWidth];
  std::uint16_t color[kScreenWidth];
};

// kWindows: the line has windows, and each column's control decides whether sprites show and
// with which target flags; without, every column shows sprites with effects.
template <bool kWindows>
struct PaintContext {
  PaintedRow& row;
  const std::uint8_t* control;
  std::uint32_t rank_by_effects[2];
  // Bit n: a sprite spans some of columns 16n .. 16n + 15. The offers are made for those
  // groups of columns only; elsewhere the row holds nothing but empty entries.
  std::uint32_t groups;
  static constexpr std::uint32_t kGroupColumns = 16;

  void put(std::uint32_t x, std::uint16_t color) {
    if constexpr (!kWindows) {
      row.rank[x] = rank_by_effects[1];
      row.color[x] = color;
    } else {
      const std::uint8_t c = control[x];
      if ((c & video::kWinObj) != 0) {
        row.rank[x] = rank_by_effects[(c & video::kWinEffects) != 0];
        row.color[x] = color;
      }
    }
  }
  // A whole block of 8 columns from x on, as whole vectors: a select where some texel is clear.
  void put_block(std::uint32_t x, const std::uint16_t* colors, const std::uint8_t* opaque) {
    using Colors8 = std::uint16_t __attribute__((vector_size(16)));
    using Ranks8 = std::uint32_t __attribute__((vector_size(32)));
    using Flags16 = std::uint8_t __attribute__((vector_size(16)));
    constexpr std::uint32_t kBlockSide = 8;
    Colors8 c;
    std::memcpy(&c, colors, sizeof c);
    const Ranks8 r = Ranks8{} + rank_by_effects[1];
    // A block with no transparent texel is plain stores: reading back the entries an earlier,
    // overlapping block has just stored would wait for those stores.
    constexpr std::uint64_t kAllOpaque = ~std::uint64_t{0};
    std::uint64_t flags;
    std::memcpy(&flags, opaque, sizeof flags);
    if (flags == kAllOpaque) {
      std::memcpy(row.rank + x, &r, sizeof r);
      std::memcpy(row.color + x, &c, sizeof c);
      return;
    }
    // The flags are 0xFF or 0: repeated over a lane's bytes they are its select mask.
    Flags16 f{};
    std::memcpy(&f, opaque, kBlockSide);
    const auto color_mask = reinterpret_cast<Colors8>(
        __builtin_shufflevector(f, f, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
    const auto rank_mask = reinterpret_cast<Ranks8>(
        __builtin_shufflevector(f, f, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                                5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7));
    Colors8 old_c;
    Ranks8 old_r;
    std::memcpy(&old_c, row.color + x, sizeof old_c);
    std::memcpy(&old_r, row.rank + x, sizeof old_r);
    const Colors8 new_c = color_mask != 0 ? c : old_c;
    const Ranks8 new_r = rank_mask != 0 ? r : old_r;
    std::memcpy(row.color + x, &new_c, sizeof new_c);
    std::memcpy(row.rank + x, &new_r, sizeof new_r);
  }

  // Two whole blocks (16 columns) from x on, as put_block does one.
  void put_pair(std::uint32_t x, const DecodedPair& pair) {
    using Ranks8 = std::uint32_t __attribute__((vector_size(32)));
    using Masks8 = std::int32_t __attribute__((vector_size(32)));
    using Masks16 = std::int16_t __attribute__((vector_size(32)));
    using Flags = std::int8_t __attribute__((vector_size(16)));
    constexpr std::uint32_t kHalf = 8;
    const Ranks8 r = Ranks8{} + rank_by_effects[1];
    std::uint64_t halves[2];
    std::memcpy(halves, &pair.opaque, sizeof halves);
    if ((halves[0] & halves[1]) == ~std::uint64_t{0}) {
      std::memcpy(row.rank + x, &r, sizeof r);
      std::memcpy(row.rank + x + kHalf, &r, sizeof r);
      std::memcpy(row.color + x, &pair.colors, sizeof pair.colors);
      return;
    }
    // Widened with their sign, the 0xFF or 0 flags are the lanes' select masks.
    const auto f = reinterpret_cast<Flags>(pair.opaque);
    const auto color_mask = __builtin_convertvector(f, Masks16);
    const auto rank_low =
        __builtin_convertvector(__builtin_shufflevector(f, f, 0, 1, 2, 3, 4, 5, 6, 7), Masks8);
    const auto rank_high = __builtin_convertvector(
        __builtin_shufflevector(f, f, 8, 9, 10, 11, 12, 13, 14, 15), Masks8);
    PairColors old_c;
    Ranks8 old_low;
    Ranks8 old_high;
    std::memcpy(&old_c, row.color + x, sizeof old_c);
    std::memcpy(&old_low, row.rank + x, sizeof old_low);
    std::memcpy(&old_high, row.rank + x + kHalf, sizeof old_high);
    const PairColors new_c = color_mask != 0 ? pair.colors : old_c;
    const Ranks8 new_low = rank_low != 0 ? r : old_low;
    const Ranks8 new_high = rank_high != 0 ? r : old_high;
    std::memcpy(row.color + x, &new_c, sizeof new_c);
    std::memcpy(row.rank + x, &new_low, sizeof new_low);
    std::memcpy(row.rank + x + kHalf, &new_high, sizeof new_high);
  }
};

// The insertion rule over the whole line as selects, kOfferLanes entries at a time as whole
// vectors: an empty sprite entry ranks behind every offer, so it changes nothing and needs no
// test. Keys fit in 15 bits, so ranks compare the same signed.
constexpr std::uint32_t kOfferLanes = 16;
static_assert(kScreenWidth % kOfferLanes == 0);
static_assert(kEmptyKey < 0x8000, "ranks must stay below 2^31 to compare signed");
using OfferRanks = std::int32_t __attribute__((vector_size(2 * kOfferLanes)));  // half the lanes
using OfferColors = std::uint16_t __attribute__((vector_size(2 * kOfferLanes)));
using OfferMasks = std::int16_t __attribute__((vector_size(2 * kOfferLanes)));

// The 32-bit masks of two halves as one 16-bit mask per lane: the low word of each.
[[gnu::always_inline]] inline OfferMasks narrow_masks(OfferRanks low, OfferRanks high) {
  const auto a = reinterpret_cast<OfferMasks>(low);
  const auto b = reinterpret_cast<OfferMasks>(high);
  return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Offers the groups of kOfferLanes columns whose bits are set in groups.
[[gnu::always_inline]] inline void offer_row(const PaintedRow& row, std::uint32_t groups,
                                             LineLayers& layers) {
  static_assert(PaintContext<false>::kGroupColumns == kOfferLanes);
  constexpr std::uint32_t kHalf = kOfferLanes / 2;
  const OfferRanks key_mask = OfferRanks{} + static_cast<std::int32_t>(kRankKeyMask);
  // One half of the ranks: the insertion rule's two comparisons and the new rank entries.
  const auto insert_ranks = [&](std::uint32_t x, OfferRanks& in_front, OfferRanks& in_middle) {
    OfferRanks r;
    OfferRanks front;
    OfferRanks back;
    std::memcpy(&r, row.rank + x, sizeof r);
    std::memcpy(&front, layers.top_rank + x, sizeof front);
    std::memcpy(&back, layers.under_rank + x, sizeof back);
    in_front = r < (front & key_mask);
    in_middle = r < (back & key_mask);
    const OfferRanks under = in_front ? front : (in_middle ? r : back);
    const OfferRanks top = in_front ? r : front;
    std::memcpy(layers.under_rank + x, &under, sizeof under);
    std::memcpy(layers.top_rank + x, &top, sizeof top);
  };
  const auto offer_group = [&](std::uint32_t x) {
    OfferRanks front_low;
    OfferRanks middle_low;
    OfferRanks front_high;
    OfferRanks middle_high;
    insert_ranks(x, front_low, middle_low);
    insert_ranks(x + kHalf, front_high, middle_high);
    const OfferMasks in_front = narrow_masks(front_low, front_high);
    const OfferMasks in_middle = narrow_masks(middle_low, middle_high);
    OfferColors c;
    OfferColors front_color;
    OfferColors back_color;
    std::memcpy(&c, row.color + x, sizeof c);
    std::memcpy(&front_color, layers.top_color + x, sizeof front_color);
    std::memcpy(&back_color, layers.under_color + x, sizeof back_color);
    const OfferColors under_c = in_front != 0 ? front_color : (in_middle != 0 ? c : back_color);
    const OfferColors top_c = in_front != 0 ? c : front_color;
    std::memcpy(layers.under_color + x, &under_c, sizeof under_c);
    std::memcpy(layers.top_color + x, &top_c, sizeof top_c);
  };
  // A line full of sprites offers every group in one straight loop.
  constexpr std::uint32_t kAllGroups = (1u << (kScreenWidth / kOfferLanes)) - 1;
  if (groups == kAllGroups) {
    for (std::uint32_t x = 0; x < kScreenWidth; x += kOfferLanes) {
      offer_group(x);
    }
    return;
  }
  for (; groups != 0; groups &= groups - 1) {
    offer_group(static_cast<std::uint32_t>(__builtin_ctz(groups)) * kOfferLanes);
  }
}

#pragma GCC diagnostic pop

}  // namespace gba::ppu_line
