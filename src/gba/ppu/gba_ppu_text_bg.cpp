// Tiled text backgrounds: 256 or 512 pixels each way, scrolled by 9-bit offsets and wrapping,
// 16 or 256 colours. Work goes tile by tile: one map entry and one tile row per 8 pixels.
#include <algorithm>

#include "gba/ppu/gba_ppu_foreign.h"
#include "gba/ppu/gba_ppu_passes.h"

namespace gba::ppu_line {

namespace {

// Draws one text background across one line, merging its pixels into arrays that keep the two
// frontmost offers per column. An entry point decodes the layer's registers into a TextBg, wraps
// the line into a map row, and picks a draw_line instance by colour depth, windows, focus and
// pass. draw_line then walks the map tile by tile, inserting opaque texels by rank, where a
// smaller rank is nearer the viewer. The layer arrays are shared by successive calls, so they must
// hold valid ranks before the first, and a kFrontmost pass must precede other layers.
constexpr std::uint16_t kScrollMask = 0x1FF;
constexpr std::uint32_t kMapBlockSide = 256;  // pixels per side of one 32 x 32 screen block
constexpr std::uint32_t kMapSideLarge = 512;
constexpr std::uint32_t kTileSide = 8;
constexpr std::uint32_t kTileLast = kTileSide - 1;
constexpr std::uint32_t kMapRowBytes = 64;      // 32 entries of 2 bytes
constexpr std::uint32_t kMapEntryBytes = 2;
constexpr std::uint32_t k4bppRowBytes = 4;
constexpr std::uint32_t k8bppRowBytes = 8;

// Lifts a pixel into the foreign focus layer when it falls in the producer's rectangles.
struct FocusFilter {
  const GbaForeignObjFocusTransform* focus = nullptr;
  // Becomes true only after focus is set, so testing it first keeps wants() from dereferencing the
  // null default.
  bool line_inside = false;

  // Both ranges are half-open, the map one in tiles and the screen one in pixels: map_x 4 with
  // map_width 2 accepts map columns 32 to 47. The vertical half of the test is already folded into
  // line_inside.
  bool wants(std::uint32_t map_x, std::uint32_t screen_x) const {
    const std::uint32_t cell = map_x / kTileSide;
    return cell >= focus->map_x && cell < std::uint32_t{focus->map_x} + focus->map_width &&
           screen_x >= focus->screen_x &&
           screen_x < std::uint32_t{focus->screen_x} + focus->screen_width;
  }
};

// Backgrounds are drawn front to back, so a pixel that already holds two offers in front of
// this layer cannot take it: a run of such pixels skips the fetch altogether.
template <class Layers>
inline bool run_hidden(const Layers& layers, std::uint32_t first, std::uint32_t count,
                       std::int32_t key) {
  // Zero meta gives the smallest rank this key can have. An under entry at or above it might yield
  // to the layer, so one such pixel is enough to make the run worth fetching.
  const std::uint32_t rank_floor = layer_rank(key, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    if (layers.under_rank[first + k] >= rank_floor) {
      return false;
    }
  }
  return true;
}

// Draws entries 0..count-1 of the layer arrays; entry i samples map column hofs + i.
template <bool k256, bool kWindows, bool kFocus, bool kFrontmost, class Layers>
void draw_line(const LineInput& in, const TextBg& t, std::uint32_t y, std::uint32_t hofs,
               std::uint32_t count, bool may_be_hidden, Layers& layers,
               const FocusFilter& focus) {
  constexpr unsigned kBits = k256 ? 8 : 4;
  constexpr std::uint32_t kTexelMask = (1u << kBits) - 1;
  const std::uint8_t* const pal = in.pal;
  const std::uint8_t* const control = layers.control;
  std::uint32_t* const top_rank = layers.top_rank;
  std::uint16_t* const top_color = layers.top_color;
  std::uint32_t* const under_rank = layers.under_rank;
  std::uint16_t* const under_color = layers.under_color;
  const std::int32_t key = t.key;
  const std::uint8_t enable_bit = t.enable_bit;
  const auto layer = static_cast<std::uint8_t>(t.bg);
  // Index 1 is the rank where colour effects apply and index 0 the rank where a window turns them
  // off; only the meta part can differ, so depth order is unaffected.
  const std::uint32_t rank_by_effects[2] = {
      layer_rank(key, layer_meta(layer, t.flags.by_effects[0])),
      layer_rank(key, layer_meta(layer, t.flags.by_effects[1]))};
  const std::uint32_t row = y % kTileSide;
  // The line's row of map entries in the left screen block; x picks the block and the entry.
  const std::uint8_t* const map_row =
      in.vram + t.screen_base +
      (y >= kMapBlockSide ? (t.map_wide ? 2 : 1) : 0) * video::kScreenBlockBytes +
      ((y % kMapBlockSide) / kTileSide) * kMapRowBytes;
  std::uint32_t i = 0;
  while (i < count) {
    const std::uint32_t x = (hofs + i) & t.width_mask;
    const std::uint32_t column = x % kTileSide;
    // A run stops at the tile edge or the end of the line. With hofs 5 and count 240 the runs are
    // 3, then 29 of 8, then 5.
    const std::uint32_t run = std::min(kTileSide - column, count - i);
    // A focus draw never skips, because a texel behind two others on screen may still belong in
    // the focus layer.
    if (!kFocus && may_be_hidden && run_hidden(layers, i, run, key)) {
      i += run;
      continue;
    }
    const std::uint16_t entry =
        load16(map_row + (x / kMapBlockSide) * video::kScreenBlockBytes +
               ((x % kMapBlockSide) / kTileSide) * kMapEntryBytes);
    const std::uint32_t r = (entry & kEntryVFlip) ? kTileLast - row : row;
    std::uint64_t texels = t.tile_row<k256>(in.vram, entry & kEntryTileMask, r);
    // All eight texels are clear, whichever way the tile is flipped, so the run can be passed over
    // before mirroring.
    if (texels == 0) {
      i += run;
      continue;
    }
    if ((entry & kEntryHFlip) != 0) {
      texels = mirror_texel_row(texels, k256);
    }
    // Mirroring has to come first: the shift drops the columns left of the run as displayed, not
    // as stored. For column 5 of a 16-colour tile it removes 20 bits, leaving column 5 lowest.
    texels >>= kBits * column;
    const std::uint32_t bank = (entry >> kEntryBankShift) * kColorsPerBank;
    // i advances with k, also on continue, so the outer loop resumes at the next tile. x + k is
    // the map column and i the array entry.
    for (std::uint32_t k = 0; k < run; ++k, ++i, texels >>= kBits) {
      std::uint32_t index = static_cast<std::uint32_t>(texels) & kTexelMask;
      // Tested before the bank is added; otherwise clear texel 0 of bank 3 would become index 48
      // and be drawn.
      if (index == 0) {
        continue;
      }
      if constexpr (!k256) {
        index += bank;
      }
      std::uint32_t rank = rank_by_effects[1];
      if constexpr (kWindows) {
        if ((control[i] & enable_bit) == 0) {
          continue;
        }
        rank = rank_by_effects[(control[i] & video::kWinEffects) != 0];
      }
      const std::uint32_t front = top_rank[i];
      // Masking the stored rank down to its key makes an equal key lose, so the earlier offer
      // stays in front. The old top moves to under before being overwritten.
      if (kFrontmost || rank < (front & kRankKeyMask)) {
        under_rank[i] = front;
        under_color[i] = top_color[i];
        top_rank[i] = rank;
        top_color[i] = load16(pal + 2 * index);
      } else if (rank < (under_rank[i] & kRankKeyMask)) {
        under_rank[i] = rank;
        under_color[i] = load16(pal + 2 * index);
      } else if constexpr (!kFocus) {
        // With focus on, a texel that won neither slot falls through instead, since the focus
        // layer has its own depth test.
        continue;
      }
      if constexpr (kFocus) {
        if (focus.line_inside && focus.wants(x + k, i) && key < layers.focus[i].key()) {
          layers.focus[i] = Layers::unpack(rank, load16(pal + 2 * index));
        }
      }
    }
  }
}

// The frontmost background of a line is drawn first, over nothing but the backdrop: every
// opaque texel it offers becomes the top entry, and the insertion needs no comparison.
template <bool kFocus, bool kFrontmost, class Layers>
void draw_line_any_mode(const LineInput& in, const TextBg& t, std::uint32_t y, std::uint32_t hofs,
                        std::uint32_t count, bool may_be_hidden, Layers& layers,
                        const FocusFilter& focus) {
  // Windows and colour depth hold for the whole line, so they are settled here once and the texel
  // loop carries no test for them.
  const bool windows = (in.dispcnt & video::kDispcntAnyWindow) != 0;
  if (t.colors256) {
    if (windows) {
      draw_line<true, true, kFocus, kFrontmost>(in, t, y, hofs, count, may_be_hidden, layers, focus);
    } else {
      draw_line<true, false, kFocus, kFrontmost>(in, t, y, hofs, count, may_be_hidden, layers, focus);
    }
  } else if (windows) {
    draw_line<false, true, kFocus, kFrontmost>(in, t, y, hofs, count, may_be_hidden, layers, focus);
  } else {
    draw_line<false, false, kFocus, kFrontmost>(in, t, y, hofs, count, may_be_hidden, layers, focus);
  }
}

template <bool kFocus, class Layers>
void draw_line_any_depth(const LineInput& in, const TextBg& t, std::uint32_t y,
                         std::uint32_t hofs, std::uint32_t count, LinePass pass, Layers& layers,
                         const FocusFilter& focus) {
  if (pass == LinePass::kFrontmost) {
    draw_line_any_mode<kFocus, true>(in, t, y, hofs, count, false, layers, focus);
  } else {
    // The hidden-run scan only saves fetches; the rank comparisons would reject the same pixels
    // without it.
    draw_line_any_mode<kFocus, false>(in, t, y, hofs, count, pass == LinePass::kBehindTwo, layers,
                                      focus);
  }
}

}  // namespace

TextBg decode_text_bg(const LineInput& in, std::uint32_t bg) {
  const std::uint16_t cnt = in.reg(video::bg_cnt(bg));
  TextBg t;
  t.bg = bg;
  // Sizes are powers of two, so size minus one serves as a wrapping mask: 255 or 511.
  t.width_mask = ((cnt & video::kBgcntWideMap) ? kMapSideLarge : kMapBlockSide) - 1;
  t.height_mask = ((cnt & video::kBgcntTallMap) ? kMapSideLarge : kMapBlockSide) - 1;
  t.map_wide = (cnt & video::kBgcntWideMap) ? 1 : 0;
  t.screen_base = ((cnt >> video::kBgcntScreenBaseShift) & video::kBgcntScreenBaseMask) *
                  video::kScreenBlockBytes;
  t.char_base = ((cnt >> video::kBgcntCharBaseShift) & video::kBgcntCharBaseMask) *
                video::kCharBlockBytes;
  t.colors256 = (cnt & video::kBgcnt256Colors) != 0;
  t.key = bg_key(cnt & video::kBgcntPriorityMask, bg);
  t.flags = target_flags(in.bldcnt, video::kBldcntFirstShift + bg, video::kBldcntSecondShift + bg);
  t.enable_bit = static_cast<std::uint8_t>(video::kWinBg0 << bg);
  // Nine bits are kept even for a 256-pixel map; width_mask and height_mask do the final wrap.
  t.hofs = in.reg(video::bg_hofs(bg)) & kScrollMask;
  t.vofs = in.reg(video::bg_vofs(bg)) & kScrollMask;
  return t;
}


// Expects x and y already wrapped to the map, as nothing is masked here. Blocks run left to right,
// then down: on a wide map (300, 300) is in block 3, while on a narrow tall one (20, 300) is in
// block 1.
std::uint16_t TextBg::entry_at(const std::uint8_t* vram, std::uint32_t x, std::uint32_t y) const {
  std::uint32_t block = x / kMapBlockSide;
  if (y >= kMapBlockSide) {
    block += map_wide ? 2 : 1;
  }
  return load16(vram + screen_base + block * video::kScreenBlockBytes +
                ((y % kMapBlockSide) / kTileSide) * kMapRowBytes +
                ((x % kMapBlockSide) / kTileSide) * kMapEntryBytes);
}

// Returns a palette index with 0 meaning clear. For 16 colours the bank is included: bank 3 with
// nibble 5 gives 53.
std::uint32_t TextBg::texel_at(const std::uint8_t* vram, std::uint16_t entry, std::uint32_t x,
                               std::uint32_t y) const {
  std::uint32_t c = x % kTileSide;
  std::uint32_t r = y % kTileSide;
  if ((entry & kEntryHFlip) != 0) c = kTileLast - c;
  if ((entry & kEntryVFlip) != 0) r = kTileLast - r;
  const std::uint32_t tile = entry & kEntryTileMask;
  if (colors256) {
    const std::uint32_t address = char_base + (tile * kTileSide + r) * k8bppRowBytes + c;
    // A large tile number on a high character base can point past video memory; such texels read
    // as clear.
    return address <= video::kVramLastByte ? vram[address] : 0;
  }
  const std::uint8_t pair = vram[char_base + (tile * kTileSide + r) * k4bppRowBytes + c / 2];
  // The low nibble is the left pixel of each pair, so column 5 is the high nibble of byte 2.
  const std::uint32_t nibble = (c & 1u) ? pair >> 4 : pair & 0xFu;
  return nibble == 0 ? 0 : (entry >> kEntryBankShift) * kColorsPerBank + nibble;
}

void render_text_bg(const LineInput& in, std::uint32_t bg, LinePass pass, LineLayers& layers) {
  const TextBg t = decode_text_bg(in, bg);
  const std::uint32_t y = (t.vofs + in.line) & t.height_mask;

  FocusFilter focus;
  const GbaForeignObjFocusTransform* transform = foreign_presentation_internal::obj_focus();
  if (layers.focus_used && transform != nullptr && ((transform->bg_mask >> bg) & 1u) != 0) {
    focus.focus = transform;
    const std::uint32_t cell = y / kTileSide;
    // The map row and the screen line must both lie in the producer's rectangles. When they don't,
    // the line is still drawn through the focus variant, which then lifts nothing.
    focus.line_inside = cell >= transform->map_y &&
                        cell < std::uint32_t{transform->map_y} + transform->map_height &&
                        in.line >= transform->screen_y &&
                        in.line < std::uint32_t{transform->screen_y} + transform->screen_height;
    draw_line_any_depth<true>(in, t, y, t.hofs, kScreenWidth, pass, layers, focus);
    return;
  }
  draw_line_any_depth<false>(in, t, y, t.hofs, kScreenWidth, pass, layers, focus);
}

void render_text_bg_span(const LineInput& in, std::uint32_t bg, LinePass pass, ColumnSpan span,
                         WideLayers& layers) {
  const TextBg t = decode_text_bg(in, bg);
  // Line and column may lie left of or above the game screen: the unsigned wrap followed by the
  // power-of-two mask is the floor modulo the map needs.
  const std::uint32_t y = (t.vofs + in.line) & t.height_mask;
  // Entry 0 lies span.left columns left of the screen edge. With hofs 3 and left 8 the first
  // column is 251 on a 256-pixel map, and entry 8 is back at column 3. The empty filter is never
  // consulted, as focus is compiled out.
  draw_line_any_depth<false>(in, t, y, t.hofs - span.left, span.count, pass, layers,
                             FocusFilter{});
}

}  // namespace gba::ppu_line
