// The text backgrounds of a native line drawn whole. Each layer first writes its row of colours
// and opacity, tile by tile with the tile's flips and palette bank handled once; one pass then
// stacks the rows over the backdrop and keeps, for every pixel, the two frontmost offers.
//
// Why stacking is enough: text layers are drawn before any other layer of the line, and every
// background key ranks in front of the backdrop. Taken from back to front, an opaque texel
// therefore always becomes the new top entry and pushes the old one into `under`, which is the
// insertion rule with every comparison already decided. Written as selects over the row, the
// pass has no branch and vectorises.
#include <bit>
#include <cstring>

#include "gba/ppu/gba_ppu_passes.h"
#include "gba/ppu/gba_simd_dispatch.h"
#include "gba/ppu/gba_ppu_tile_row.h"

namespace gba::ppu_line {

// The vector helpers below take and return 32-byte vectors; they are internal and always
// inlined, so the calling convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr std::uint32_t kTileSide = 8;
constexpr std::uint32_t kTileLast = kTileSide - 1;
constexpr std::uint32_t kMapBlockSide = 256;   // pixels per side of one 32 x 32 screen block
constexpr std::uint32_t kMapBlockTiles = 32;
constexpr std::uint32_t kMapRowBytes = 64;     // 32 entries of 2 bytes
constexpr std::uint32_t kMapEntryBytes = 2;

// Whole tiles are always written: the first tile may start up to 7 entries left of the screen
// and the last one end up to 7 entries right of it. Row entry kRowLead + i is screen pixel i.
// 16-colour rows are drawn two tiles at a time, so one more tile's entries are spare.
constexpr std::uint32_t kRowLead = kTileSide;
constexpr std::uint32_t kRowEntries = kRowLead + kScreenWidth + 2 * kTileSide;
constexpr std::uint32_t kOpaqueFlag = 0xFF;

struct TextRow {
  std::uint16_t color[kRowEntries];
  std::uint8_t opaque[kRowEntries];  // 0xFF where the texel is opaque, 0 where clear
};

// What the stacking pass needs of one layer.
struct StackLayer {
  const TextRow* row;
  std::uint16_t key;
  std::uint16_t meta;  // layer and flags, first target included
  std::uint8_t enable_bit;
};

// Every row is drawn as 31 whole tiles: with a scroll of 1 to 7 the screen spans 31 tiles, and
// without one the last tile falls in the row's spare entries.
constexpr std::uint32_t kRowTiles = kScreenWidth / kTileSide + 1;
constexpr std::uint32_t kRowPairs = (kRowTiles + 1) / 2;
static_assert(kRowLead + 2 * kRowPairs * kTileSide <= kRowEntries);

// The line's map entries from the first tile on screen on, laid out in a straight line: the
// map row (one or two screen blocks wide) followed by its first kRowTiles entries again, so the
// tile loop indexes entries without wrapping.
constexpr std::uint32_t kMaxMapCells = 64;

struct LineMap {
  std::uint16_t entries[kMaxMapCells + 2 * kRowPairs];
};
inline const std::uint16_t* line_map(const LineInput& in, const TextBg& t, std::uint32_t y,
                                     LineMap& map) {
  const std::uint8_t* const map_row =
      in.vram + t.screen_base +
      (y >= kMapBlockSide ? (t.map_wide ? 2 : 1) : 0) * video::kScreenBlockBytes +
      ((y % kMapBlockSide) / kTileSide) * kMapRowBytes;
  const std::uint32_t cells = (t.width_mask + 1) / kTileSide;
  std::memcpy(map.entries, map_row, kMapRowBytes);
  if (cells > kMapBlockTiles) {
    std::memcpy(map.entries + kMapBlockTiles, map_row + video::kScreenBlockBytes, kMapRowBytes);
  }
  std::memcpy(map.entries + cells, map.entries, 2 * kRowPairs * kMapEntryBytes);
  return map.entries + (t.hofs & t.width_mask) / kTileSide;
}

// One 256-colour tile row: 8 palette loads, gathered in registers and stored as three words.
[[gnu::always_inline]] inline void decode_tile_8bpp(const LineInput& in, std::uint64_t texels,
                                                    std::uint16_t* color, std::uint8_t* opaque) {
  constexpr unsigned kBits = 8;
  constexpr std::uint32_t kTexelMask = 0xFF;
  std::uint64_t colors[2] = {0, 0};
  std::uint64_t flags = 0;
  for (std::uint32_t k = 0; k < kTileSide; ++k, texels >>= kBits) {
    const auto index = static_cast<std::uint32_t>(texels) & kTexelMask;
    colors[k / 4] |= std::uint64_t{in.bg_color(index)} << (16 * (k % 4));
    flags |= std::uint64_t{index != 0 ? kOpaqueFlag : 0u} << (8 * k);
  }
  std::memcpy(color, colors, sizeof colors);
  std::memcpy(opaque, &flags, sizeof flags);
}

// One loop per layer: map entry, tile row with its flips, and decode into colours. A clear
// tile decodes to clear texels like any other, so no branch depends on video RAM and the loads
// of many tiles are in flight at once. The colour of a clear texel is never read.
// The 16 background palette banks of the line, split once for every layer's tiles.
constexpr std::uint32_t kBanks = 16;
struct LineBanks {
  SplitBank bank[kBanks];
};

template <bool k256>
[[gnu::always_inline]] inline void fill_text_row(const LineInput& in, const TextBg& t,
                                                 const LineBanks& banks, TextRow& row) {
  static_assert(std::endian::native == std::endian::little);  // map entries copied as words
  const std::uint32_t y = (t.vofs + in.line) & t.height_mask;
  const std::uint32_t plain_row = y % kTileSide;
  LineMap map;
  const std::uint16_t* const entries = line_map(in, t, y, map);
  const std::uint32_t fine = (t.hofs & t.width_mask) % kTileSide;
  // Kept in locals: the stores below are of bytes, which the compiler must assume may alias
  // anything reached through in or t.
  const std::uint8_t* const vram = in.vram;
  const TextBg bg = t;
  std::uint16_t* color = row.color + kRowLead - fine;
  std::uint8_t* opaque = row.opaque + kRowLead - fine;
  if constexpr (!k256) {
    // The line's map entries worked as whole vectors first: each tile row's offset in the
    // character block (vertical flip applied), its bank, and each pair's texel order.
    constexpr std::uint32_t kEntries = 2 * kRowPairs;
    constexpr unsigned kHFlipBit = 10;
    constexpr unsigned kVFlipBit = 11;
    constexpr unsigned kTileBytesShift = 5;  // 32 bytes per 16-colour tile
    constexpr unsigned kRowBytesShift = 2;   // 4 bytes per 16-colour row
    static_assert(kEntryHFlip == 1u << kHFlipBit && kEntryVFlip == 1u << kVFlipBit);
    // 16 entries (8 pairs) per step; selects written as masks so that they stay vector code.
    constexpr std::uint32_t kLanes = 16;
    static_assert(kEntries % kLanes == 0);
    using EntryLanes = std::uint16_t __attribute__((vector_size(2 * kLanes)));
    using PairLanes = std::uint16_t __attribute__((vector_size(kLanes)));
    const auto plain_offset = static_cast<std::uint16_t>(plain_row << kRowBytesShift);
    const auto flipped_offset =
        static_cast<std::uint16_t>(plain_offset ^ ((kTileLast - plain_row) << kRowBytesShift));
    std::uint16_t offset[kEntries];
    std::uint16_t bank[kEntries];
    std::uint16_t order[kRowPairs];
    for (std::uint32_t i = 0; i < kEntries; i += kLanes) {
      EntryLanes e;
      std::memcpy(&e, entries + i, sizeof e);
      const EntryLanes vflip = EntryLanes{} - ((e >> kVFlipBit) & 1);
      const EntryLanes offsets = ((e & kEntryTileMask) << kTileBytesShift) |
                                 (plain_offset ^ (vflip & flipped_offset));
      const EntryLanes bank_of = e >> kEntryBankShift;
      const PairLanes left =
          __builtin_shufflevector(e, e, 0, 2, 4, 6, 8, 10, 12, 14);
      const PairLanes right =
          __builtin_shufflevector(e, e, 1, 3, 5, 7, 9, 11, 13, 15);
      const PairLanes flips = ((left >> kHFlipBit) & 1) | (((right >> kHFlipBit) & 1) << 1);
      std::memcpy(offset + i, &offsets, sizeof offsets);
      std::memcpy(bank + i, &bank_of, sizeof bank_of);
      std::memcpy(order + i / 2, &flips, sizeof flips);
    }
    const std::uint8_t* const tiles = vram + bg.char_base;
    for (std::uint32_t n = 0; n < kRowPairs; ++n, color += 2 * kTileSide, opaque += 2 * kTileSide) {
      const std::uint64_t texels = std::uint64_t{load32(tiles + offset[2 * n])} |
                                   (std::uint64_t{load32(tiles + offset[2 * n + 1])} << 32);
      const DecodedPair pair = decode_16_color_pair(
          banks.bank[bank[2 * n]], banks.bank[bank[2 * n + 1]], texels, kPairOrder[order[n]]);
      std::memcpy(color, &pair.colors, sizeof pair.colors);
      std::memcpy(opaque, &pair.opaque, sizeof pair.opaque);
    }
    return;
  }
  for (std::uint32_t n = 0; n < kRowTiles; ++n, color += kTileSide, opaque += kTileSide) {
    const std::uint16_t entry = entries[n];
    const std::uint32_t r = (entry & kEntryVFlip) ? kTileLast - plain_row : plain_row;
    const std::uint64_t plain = bg.tile_row<k256>(vram, entry & kEntryTileMask, r);
    const bool hflip = (entry & kEntryHFlip) != 0;
    if constexpr (k256) {
      const std::uint64_t mirrored = mirror_texel_row(plain, k256);
      decode_tile_8bpp(in, hflip ? mirrored : plain, color, opaque);
    } else {
      decode_16_color_split(banks.bank[entry >> kEntryBankShift],
                            static_cast<std::uint32_t>(plain), kTexelOrder[hflip], color,
                            opaque);
    }
  }
}

// The byte shuffles of the 16-colour decode want a host with byte shuffles.
GBA_SIMD_CLONES
void fill_row(const LineInput& in, const TextBg& t, const LineBanks& banks, TextRow& row) {
  if (t.colors256) {
    fill_text_row<true>(in, t, banks, row);
  } else {
    fill_text_row<false>(in, t, banks, row);
  }
}

// Each bank's 32 bytes as one vector: its even (low) bytes followed by its odd (high) ones are
// the split bank's two tables in order.
GBA_SIMD_CLONES
void split_line_banks(const LineInput& in, LineBanks& banks) {
  using BankBytes = std::uint8_t __attribute__((vector_size(32)));
  static_assert(sizeof(SplitBank) == sizeof(BankBytes));
  for (std::uint32_t b = 0; b < kBanks; ++b) {
    BankBytes colors;
    std::memcpy(&colors, in.pal + 2 * kColorsPerBank * b, sizeof colors);
    // Within each half first (one byte shuffle), then the halves' quarters reordered.
    const BankBytes halves = __builtin_shufflevector(
        colors, colors, 0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15, 16, 18, 20, 22, 24,
        26, 28, 30, 17, 19, 21, 23, 25, 27, 29, 31);
    using Quarters = std::uint64_t __attribute__((vector_size(32)));
    const auto q = reinterpret_cast<Quarters>(halves);
    const Quarters split = __builtin_shufflevector(q, q, 0, 2, 1, 3);
    std::memcpy(&banks.bank[b], &split, sizeof split);
  }
}

void fill_layer(const LineInput& in, std::uint32_t bg, const LineBanks& banks, TextRow& row,
                StackLayer& layer) {
  const TextBg t = decode_text_bg(in, bg);
  fill_row(in, t, banks, row);
  layer.row = &row;
  layer.key = static_cast<std::uint16_t>(t.key);
  layer.meta = layer_meta(static_cast<std::uint8_t>(bg), t.flags.by_effects[1]);
  layer.enable_bit = t.enable_bit;
}

// The pixel's window control clears the first-target flag of every offer where effects are
// off; the flags kept in meta assume them on.
constexpr std::uint16_t kMetaWithoutFirst =
    static_cast<std::uint16_t>(~(std::uint32_t{kFirstTarget} << kMetaFlagsShift));

constexpr std::uint32_t kLanes = 16;
static_assert(kScreenWidth % kLanes == 0);

// kLayers rows, back to front, over the backdrop. Without kUnder the under entries are left
// empty and only the top ones are worked out: outside alpha mode only a semi-transparent sprite
// blends, and a sprite that ends on top takes the previous top entry as its under one, so what
// the backgrounds left under the top is never read. Without kWindows no window is enabled and
// every control byte is kWinAllEnabled: each layer shows where opaque and keeps its first-target
// flag, so the control row need not be read.
template <std::uint32_t kLayers, bool kUnder, bool kWindows>
[[gnu::always_inline]] inline void stack_rows(const StackLayer* layers, std::uint16_t backdrop,
                                              std::uint16_t backdrop_meta, LineLayers& out) {
  const std::uint16_t* color[kLayers > 0 ? kLayers : 1];
  const std::uint8_t* opaque[kLayers > 0 ? kLayers : 1];
  for (std::uint32_t s = 0; s < kLayers; ++s) {
    color[s] = layers[s].row->color + kRowLead;
    opaque[s] = layers[s].row->opaque + kRowLead;
  }
  std::uint16_t key[kLayers > 0 ? kLayers : 1];
  std::uint16_t meta[kLayers > 0 ? kLayers : 1];
  std::uint8_t enable_bit[kLayers > 0 ? kLayers : 1];
  for (std::uint32_t s = 0; s < kLayers; ++s) {
    key[s] = layers[s].key;
    meta[s] = layers[s].meta;
    enable_bit[s] = layers[s].enable_bit;
  }
  const std::uint16_t empty_meta = layer_meta(kLayerBackdrop, 0);
  // kLanes entries at a time as whole vectors: each select is one blend.
  using Words = std::uint16_t __attribute__((vector_size(2 * kLanes)));
  using Bytes = std::uint8_t __attribute__((vector_size(kLanes)));
  using Flags = std::int8_t __attribute__((vector_size(kLanes)));
  using Masks = std::int16_t __attribute__((vector_size(2 * kLanes)));
  // The lambdas take or return 32-byte vectors: forced inline, as the vector helpers of the
  // other passes are, so that an unoptimised build never calls them across the AVX2 build and
  // the plain one, which pass such vectors differently.
  const auto double_bytes = [](Bytes b) __attribute__((always_inline)) {
    return __builtin_shufflevector(b, b, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9,
                                   9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15);
  };
  // Ranks of kLanes entries: each meta word paired with its key word above it.
  const auto store_ranks = [](Words keys, Words metas,
                              std::uint32_t* to) __attribute__((always_inline)) {
    const Words low = __builtin_shufflevector(metas, keys, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5,
                                              21, 6, 22, 7, 23);
    const Words high = __builtin_shufflevector(metas, keys, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                               13, 29, 14, 30, 15, 31);
    std::memcpy(to, &low, sizeof low);
    std::memcpy(to + kLanes / 2, &high, sizeof high);
  };
  for (std::uint32_t x = 0; x < kScreenWidth; x += kLanes) {
    // Each control byte doubled into its entry's 16-bit lane: the tests below only ask whether
    // a bit of the low byte is set, which the copy above it repeats.
    Words control{};
    if constexpr (kWindows) {
      Bytes c;
      std::memcpy(&c, out.control + x, sizeof c);
      control = reinterpret_cast<Words>(double_bytes(c));
    }
    Words top_key = Words{} + static_cast<std::uint16_t>(kBackdropKey);
    Words top_meta = Words{} + backdrop_meta;
    Words top_color = Words{} + backdrop;
    Words under_key = Words{} + static_cast<std::uint16_t>(kEmptyKey);
    Words under_meta = Words{} + empty_meta;
    Words under_color = Words{};
#pragma GCC unroll 4
    for (std::uint32_t s = 0; s < kLayers; ++s) {
      // Opaque flags are 0xFF or 0: each byte doubled is the entry's 16-bit select mask.
      Flags o;
      std::memcpy(&o, opaque[s] + x, sizeof o);
      auto shown = reinterpret_cast<Masks>(double_bytes(reinterpret_cast<Bytes>(o))) != 0;
      if constexpr (kWindows) {
        shown &= (control & enable_bit[s]) != 0;
      }
      if constexpr (kUnder) {
        under_key = shown ? top_key : under_key;
        under_meta = shown ? top_meta : under_meta;
        under_color = shown ? top_color : under_color;
      }
      Words c;
      std::memcpy(&c, color[s] + x, sizeof c);
      top_key = shown ? Words{} + key[s] : top_key;
      top_meta = shown ? Words{} + meta[s] : top_meta;
      top_color = shown ? c : top_color;
    }
    Words keep = Words{} + static_cast<std::uint16_t>(0xFFFF);
    if constexpr (kWindows) {
      keep = (control & video::kWinEffects) != 0 ? keep : Words{} + kMetaWithoutFirst;
    }
    store_ranks(top_key, top_meta & keep, out.top_rank + x);
    std::memcpy(out.top_color + x, &top_color, sizeof top_color);
    store_ranks(under_key, under_meta & keep, out.under_rank + x);
    std::memcpy(out.under_color + x, &under_color, sizeof under_color);
  }
}

template <bool kUnder, bool kWindows>
[[gnu::always_inline]] inline void stack_any(const StackLayer* layers, std::uint32_t count,
                                             std::uint16_t backdrop, std::uint16_t backdrop_meta,
                                             LineLayers& out) {
  switch (count) {
    case 0: stack_rows<0, kUnder, kWindows>(layers, backdrop, backdrop_meta, out); break;
    case 1: stack_rows<1, kUnder, kWindows>(layers, backdrop, backdrop_meta, out); break;
    case 2: stack_rows<2, kUnder, kWindows>(layers, backdrop, backdrop_meta, out); break;
    case 3: stack_rows<3, kUnder, kWindows>(layers, backdrop, backdrop_meta, out); break;
    default: stack_rows<kBgCount, kUnder, kWindows>(layers, backdrop, backdrop_meta, out); break;
  }
}

GBA_SIMD_CLONES
void stack_layers(const StackLayer* layers, std::uint32_t count, std::uint16_t backdrop,
                  std::uint16_t backdrop_meta, bool with_under, bool windows,
                  LineLayers& out) {
  if (with_under) {
    if (windows) {
      stack_any<true, true>(layers, count, backdrop, backdrop_meta, out);
    } else {
      stack_any<true, false>(layers, count, backdrop, backdrop_meta, out);
    }
  } else if (windows) {
    stack_any<false, true>(layers, count, backdrop, backdrop_meta, out);
  } else {
    stack_any<false, false>(layers, count, backdrop, backdrop_meta, out);
  }
}

}  // namespace

void stack_text_bgs(const LineInput& in, const std::uint32_t* bgs, std::uint32_t count,
                    LineLayers& layers) {
  TextRow rows[kBgCount];
  StackLayer stack[kBgCount];
  LineBanks banks;
  if (count != 0) {
    split_line_banks(in, banks);
  }
  // bgs run front to back; the stack wants them back to front.
  for (std::uint32_t s = 0; s < count; ++s) {
    fill_layer(in, bgs[count - 1 - s], banks, rows[s], stack[s]);
  }
  const TargetFlags backdrop_flags = target_flags(
      in.bldcnt, video::kBldcntFirstShift + video::kBldcntBackdropBit,
      video::kBldcntSecondShift + video::kBldcntBackdropBit);
  stack_layers(stack, count, in.bg_color(0),
               layer_meta(kLayerBackdrop, backdrop_flags.by_effects[1]), in.alpha_mode(),
               (in.dispcnt & video::kDispcntAnyWindow) != 0, layers);
}

}  // namespace gba::ppu_line
