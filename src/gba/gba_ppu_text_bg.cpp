// Tiled text backgrounds: 256 or 512 pixels each way, scrolled by 9-bit offsets and wrapping,
// 16 or 256 colours. Work goes tile by tile: one map entry and one tile row per 8 pixels.
#include <algorithm>

#include "gba/gba_ppu_foreign.h"
#include "gba/gba_ppu_line.h"

namespace gba::ppu_line {

namespace {

constexpr std::uint16_t kScrollMask = 0x1FF;
constexpr std::uint32_t kMapBlockSide = 256;  // pixels per side of one 32 x 32 screen block
constexpr std::uint32_t kTileSide = 8;
constexpr std::uint32_t kTileLast = kTileSide - 1;
constexpr std::uint32_t kMapRowBytes = 64;      // 32 entries of 2 bytes
constexpr std::uint32_t kMapEntryBytes = 2;
// A map entry holds the tile number in bits 0-9, the flips in bits 10 and 11 and the palette bank
// above them: 0x3405 is tile 5, mirrored horizontally, bank 3.
constexpr std::uint16_t kEntryTileMask = 0x3FF;
constexpr std::uint16_t kEntryHFlip = 1u << 10;
constexpr std::uint16_t kEntryVFlip = 1u << 11;
constexpr unsigned kEntryBankShift = 12;
constexpr std::uint32_t k4bppRowBytes = 4;
constexpr std::uint32_t k8bppRowBytes = 8;
constexpr std::uint32_t kColorsPerBank = 16;
constexpr std::uint32_t kNibbleMask = 0xF;

// One background's control register decoded for the current line. Both bases are byte offsets into
// video RAM.
struct TextBg {
  std::uint32_t bg;
  std::uint32_t width_mask;
  std::uint32_t map_wide;  // 1 for a 512-wide map
  std::uint32_t screen_base;
  std::uint32_t char_base;
  bool colors256;
  std::int32_t key;
  TargetFlags flags;
  std::uint8_t enable_bit;
};

// Lifts a pixel into the foreign focus layer when it falls in the producer's rectangles.
struct FocusFilter {
  const GbaForeignObjFocusTransform* focus = nullptr;
  std::uint32_t map_row_cell = 0;
  bool line_inside = false;

  // The map rectangle is counted in tiles and the screen rectangle in pixels, both with an
  // exclusive end: map_x 4 and map_width 2 cover map pixels 32 to 47. Only the horizontal test is
  // made here; line_inside holds the vertical one and must be checked first, since focus is null
  // when no transform applies.
  bool wants(std::uint32_t map_x, std::uint32_t screen_x) const {
    const std::uint32_t cell = map_x / kTileSide;
    return cell >= focus->map_x && cell < std::uint32_t{focus->map_x} + focus->map_width &&
           screen_x >= focus->screen_x &&
           screen_x < std::uint32_t{focus->screen_x} + focus->screen_width;
  }
};

// x and y must already be wrapped to the map size. On a 512 x 512 map, x 300 and y 260 give block
// 1 + 2 = 3, row 0 and column 5, so the entry lies 10 bytes into that block.
inline std::uint16_t map_entry(const LineInput& in, const TextBg& t, std::uint32_t x,
                               std::uint32_t y) {
  std::uint32_t block = x / kMapBlockSide;
  // The lower half follows the upper one directly: it starts at block 2 when each half is two
  // blocks wide, at block 1 otherwise.
  if (y >= kMapBlockSide) {
    block += t.map_wide ? 2 : 1;
  }
  const std::uint32_t address = t.screen_base + block * video::kScreenBlockBytes +
                                ((y % kMapBlockSide) / kTileSide) * kMapRowBytes +
                                ((x % kMapBlockSide) / kTileSide) * kMapEntryBytes;
  return load16(in.vram + address);
}

// Backgrounds are drawn front to back, so a pixel that already holds two offers in front of
// this layer cannot take it: a run of such pixels skips the fetch altogether.
inline bool run_hidden(const LineLayers& layers, std::uint32_t first, std::uint32_t count,
                       std::int32_t key) {
  // A smaller key is nearer the front. merge_offers would reject this key at every such pixel, so
  // skipping the run loses nothing.
  bool hidden = true;
  for (std::uint32_t k = 0; k < count; ++k) {
    hidden &= layers.under_key[first + k] < key;
  }
  return hidden;
}

// The key alone decides in merge_offers whether an offer is taken, so the payload is left
// unwritten.
inline void offer_nothing(LineOffers& out, std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k) {
    out.key[first + k] = kEmptyKey;
  }
}

// One tile row: 8 texels of 4 or 8 bits, packed left to right from the low bits.
template <bool k256>
inline std::uint64_t tile_row(const LineInput& in, const TextBg& t, std::uint32_t tile,
                              std::uint32_t r) {
  if constexpr (k256) {
    const std::uint32_t address = t.char_base + (tile * kTileSide + r) * k8bppRowBytes;
    if (address + k8bppRowBytes - 1 <= video::kVramLastByte) {
      return (std::uint64_t{load32(in.vram + address + 4)} << 32) | load32(in.vram + address);
    }
    // A 256-colour tile can reach past the end of video RAM; those texels are clear.
    std::uint64_t texels = 0;
    // Stops at the last byte of video RAM; a row that starts beyond it yields 0 and is treated as
    // fully transparent.
    for (std::uint32_t k = 0; k < k8bppRowBytes && address + k <= video::kVramLastByte; ++k) {
      texels |= std::uint64_t{in.vram[address + k]} << (8 * k);
    }
    return texels;
  } else {
    return load32(in.vram + t.char_base + (tile * kTileSide + r) * k4bppRowBytes);
  }
}

// Fills out with one key per screen pixel, in runs that end at tile borders. With hofs 5 the first
// run has 3 pixels, then come 29 whole tiles, and the last run has 5. Both template flags are
// fixed for the line, so the pixel loop doesn't test them.
template <bool k256, bool kFocus>
void draw_line(const LineInput& in, const TextBg& t, std::uint32_t y, std::uint32_t hofs,
               LineLayers& layers, const FocusFilter& focus, LineOffers& out) {
  const std::uint8_t* const pal = in.pal;
  const std::uint8_t* const control = layers.control;
  const std::int32_t key = t.key;
  const std::uint8_t enable_bit = t.enable_bit;
  // The two variants differ only in their effect flags; the window control of each pixel picks
  // one, and the colour is ORed into the zero colour field.
  const std::uint32_t payload[2] = {
      LayerPixel::pack(0, static_cast<std::uint8_t>(t.bg), t.flags.by_effects[0]),
      LayerPixel::pack(0, static_cast<std::uint8_t>(t.bg), t.flags.by_effects[1])};
  const std::uint32_t row = y % kTileSide;
  std::uint32_t i = 0;
  while (i < kScreenWidth) {
    const std::uint32_t x = (hofs + i) & t.width_mask;
    const std::uint32_t column = x % kTileSide;
    const std::uint32_t run = std::min(kTileSide - column, kScreenWidth - i);
    // Focus lines can't take this shortcut: a pixel hidden behind two other layers may still have
    // to be lifted into the focus layer.
    if (!kFocus && run_hidden(layers, i, run, key)) {
      offer_nothing(out, i, run);
      i += run;
      continue;
    }
    const std::uint16_t entry = map_entry(in, t, x, y);
    const std::uint32_t r = (entry & kEntryVFlip) ? kTileLast - row : row;
    const std::uint64_t texels = tile_row<k256>(in, t, entry & kEntryTileMask, r);
    // Index 0 is transparent, so an all-zero row shows nothing, whichever way it is flipped.
    if (texels == 0) {
      offer_nothing(out, i, run);
      i += run;
      continue;
    }
    // Mirroring the packed row once turns a flipped tile into a plain one.
    const unsigned bits = k256 ? 8 : 4;
    std::uint64_t packed = texels;
    if ((entry & kEntryHFlip) != 0) {
      packed = 0;
      for (unsigned c = 0; c < kTileSide; ++c) {
        packed |= ((texels >> (bits * c)) & ((1u << bits) - 1)) << (bits * (kTileLast - c));
      }
    }
    // Drops the texels left of the run's first pixel. This must follow the mirroring, because
    // column counts in screen order.
    packed >>= bits * column;
    const std::uint32_t bank = (entry >> kEntryBankShift) * kColorsPerBank;
    for (std::uint32_t k = 0; k < run; ++k, ++i, packed >>= bits) {
      std::uint32_t index = static_cast<std::uint32_t>(packed) & ((1u << bits) - 1);
      if constexpr (!k256) {
        // Index 0 has to stay 0, or a transparent texel would become the first colour of its bank.
        // Bank 3 with index 5 gives colour 53.
        index = index == 0 ? 0 : bank + index;
      }
      const std::uint8_t c = control[i];
      const bool shown = index != 0 && (c & enable_bit) != 0;
      const std::uint32_t p = payload[(c & video::kWinEffects) != 0] | load16(pal + 2 * index);
      out.key[i] = shown ? key : kEmptyKey;
      out.payload[i] = p;
      if constexpr (kFocus) {
        // A run never leaves its tile, so x + k needs no wrapping. The frontmost key wins the
        // focus pixel, and the same pixel is still offered to the ordinary layers through out.
        if (shown && focus.line_inside && focus.wants(x + k, i) && key < layers.focus[i].key()) {
          layers.focus[i] = LayerPixel{p, key};
        }
      }
    }
  }
}

// Merging waits until the whole line is drawn, so run_hidden sees only layers merged earlier.
// offers starts uninitialised, which is why draw_line must write a key for each pixel, shown or
// not.
template <bool kFocus>
void draw_line_any_depth(const LineInput& in, const TextBg& t, std::uint32_t y,
                         std::uint32_t hofs, LineLayers& layers, const FocusFilter& focus) {
  LineOffers offers;
  if (t.colors256) {
    draw_line<true, kFocus>(in, t, y, hofs, layers, focus, offers);
  } else {
    draw_line<false, kFocus>(in, t, y, hofs, layers, focus, offers);
  }
  merge_offers(layers, offers);
}

}  // namespace

// Decodes the registers once per line, then picks the plain or the focus version of the drawing
// loop.
void render_text_bg(const LineInput& in, std::uint32_t bg, LineLayers& layers) {
  const std::uint16_t cnt = in.reg(video::bg_cnt(bg));
  TextBg t;
  t.bg = bg;
  t.width_mask = (cnt & video::kBgcntWideMap) ? 511 : 255;
  t.map_wide = (cnt & video::kBgcntWideMap) ? 1 : 0;
  t.screen_base = ((cnt >> video::kBgcntScreenBaseShift) & video::kBgcntScreenBaseMask) *
                  video::kScreenBlockBytes;
  t.char_base = ((cnt >> video::kBgcntCharBaseShift) & video::kBgcntCharBaseMask) *
                video::kCharBlockBytes;
  t.colors256 = (cnt & video::kBgcnt256Colors) != 0;
  t.key = bg_key(cnt & video::kBgcntPriorityMask, bg);
  t.flags = target_flags(in.bldcnt, video::kBldcntFirstShift + bg, video::kBldcntSecondShift + bg);
  t.enable_bit = static_cast<std::uint8_t>(video::kWinBg0 << bg);

  const std::uint32_t height_mask = (cnt & video::kBgcntTallMap) ? 511 : 255;
  const std::uint32_t hofs = in.reg(video::bg_hofs(bg)) & kScrollMask;
  const std::uint32_t vofs = in.reg(video::bg_vofs(bg)) & kScrollMask;
  const std::uint32_t y = (vofs + in.line) & height_mask;

  FocusFilter focus;
  const GbaForeignObjFocusTransform* transform = foreign_presentation_internal::obj_focus();
  // The focus path needs a line that uses the focus layer, a transform in place and this
  // background's bit in its mask.
  if (layers.focus_used && transform != nullptr && ((transform->bg_mask >> bg) & 1u) != 0) {
    focus.focus = transform;
    const std::uint32_t cell = y / kTileSide;
    // Both the map row, in tiles, and the screen line, in pixels, must fall inside the rectangles.
    // If not, the line is still drawn, but nothing is lifted.
    focus.line_inside = cell >= transform->map_y &&
                        cell < std::uint32_t{transform->map_y} + transform->map_height &&
                        in.line >= transform->screen_y &&
                        in.line < std::uint32_t{transform->screen_y} + transform->screen_height;
    draw_line_any_depth<true>(in, t, y, hofs, layers, focus);
    return;
  }
  draw_line_any_depth<false>(in, t, y, hofs, layers, focus);
}

}  // namespace gba::ppu_line
