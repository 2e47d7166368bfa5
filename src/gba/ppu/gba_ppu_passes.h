// The passes of the scanline compositors and what they share: the column span a pass covers,
// a decoded text background, the tiled backgrounds of a line in front-to-back order, and the
// pass functions the native and extended compositors run.
#pragma once

#include <cstdint>

#include "gba/ppu/gba_ppu_line.h"

namespace gba::ppu_line {

// Where a text background's pass falls in the line's front-to-back order: first over the bare
// backdrop, second, or behind two nearer backgrounds (whose pixels it may skip).
enum class LinePass : std::uint8_t { kFrontmost, kSecond, kBehindTwo };

// The columns a pass covers: layer entry i shows native column i - left, for i below count.
// The native compositor draws {0, 240}; the extended view its whole row.
struct ColumnSpan {
  std::uint32_t left;
  std::uint32_t count;
};
inline constexpr ColumnSpan kNativeSpan{0, kScreenWidth};

// Text map entries: tile number, flips and the 16-colour palette bank.
inline constexpr std::uint16_t kEntryTileMask = 0x3FF;
inline constexpr std::uint16_t kEntryHFlip = 1u << 10;
inline constexpr std::uint16_t kEntryVFlip = 1u << 11;
inline constexpr unsigned kEntryBankShift = 12;
inline constexpr std::uint32_t kColorsPerBank = 16;

// A text background's registers, decoded once per line.
struct TextBg {
  std::uint32_t bg;
  std::uint32_t width_mask;
  std::uint32_t height_mask;
  std::uint32_t map_wide;  // 1 for a 512-wide map
  std::uint32_t screen_base;
  std::uint32_t char_base;
  bool colors256;
  std::int32_t key;
  TargetFlags flags;
  std::uint8_t enable_bit;
  std::uint32_t hofs;  // 9-bit scroll
  std::uint32_t vofs;

  // Map entry at map position (x, y), both already inside the map.
  std::uint16_t entry_at(const std::uint8_t* vram, std::uint32_t x, std::uint32_t y) const;
  // Palette index of the texel at map position (x, y) under that entry; 0 is transparent.
  std::uint32_t texel_at(const std::uint8_t* vram, std::uint16_t entry, std::uint32_t x,
                         std::uint32_t y) const;

  // Row r of a tile: 8 texels of 4 or 8 bits, packed left to right from the low bits.
  template <bool k256>
  std::uint64_t tile_row(const std::uint8_t* vram, std::uint32_t tile, std::uint32_t r) const {
    constexpr std::uint32_t kTileRows = 8;
    constexpr std::uint32_t k4bppRowBytes = 4;
    constexpr std::uint32_t k8bppRowBytes = 8;
    if constexpr (k256) {
      const std::uint32_t address = char_base + (tile * kTileRows + r) * k8bppRowBytes;
      if (address + k8bppRowBytes - 1 <= video::kVramLastByte) [[likely]] {
        return (std::uint64_t{load32(vram + address + 4)} << 32) | load32(vram + address);
      }
      // A 256-colour tile can reach past the end of video RAM; those texels are clear.
      std::uint64_t texels = 0;
      for (std::uint32_t k = 0; k < k8bppRowBytes && address + k <= video::kVramLastByte; ++k) {
        texels |= std::uint64_t{vram[address + k]} << (8 * k);
      }
      return texels;
    } else {
      return load32(vram + char_base + (tile * kTileRows + r) * k4bppRowBytes);
    }
  }
};
TextBg decode_text_bg(const LineInput& in, std::uint32_t bg);

// The tiled backgrounds a line draws, front to back (modes 0 to 2; none in the bitmap modes).
inline constexpr std::uint32_t kBgCount = 4;
enum class BgKind : std::uint8_t { kText, kAffine };
struct BgPass {
  std::int32_t key;
  std::uint32_t bg;
  BgKind kind;
};
std::uint32_t collect_bg_passes(const LineInput& in, BgPass* passes);

inline bool bg_enabled(std::uint16_t dispcnt, std::uint32_t bg) {
  return ((dispcnt >> (video::kDispcntBgEnableShift + bg)) & 1u) != 0;
}

// Passes, in the order the compositor runs them.
void compute_window_controls(const LineInput& in, LineLayers& layers);
// Window control of the 240 native columns of a line (which may lie outside 0..159 in the
// extended view); obj_window is null when the object window mask is not in force.
void native_window_controls(const LineInput& in, std::int32_t line, const bool* obj_window,
                            std::uint8_t* control);
// Window control of native column x on line y from the window registers alone.
std::uint8_t window_control_at(const LineInput& in, std::int32_t x, std::int32_t y);
void render_text_bg(const LineInput& in, std::uint32_t bg, LinePass pass, LineLayers& layers);
// The text backgrounds bgs (front to back) stacked over the backdrop: sets every top and under
// entry of the native line, so it runs first, in place of the backdrop fill and the per-layer
// text passes. Not for lines with a foreign focus layer.
void stack_text_bgs(const LineInput& in, const std::uint32_t* bgs, std::uint32_t count,
                    LineLayers& layers);
void render_text_bg_span(const LineInput& in, std::uint32_t bg, LinePass pass, ColumnSpan span,
                         WideLayers& layers);
void render_affine_bg(const LineInput& in, std::uint32_t bg, LineLayers& layers);
// smooth: bilinear sampling between a texel and its right, lower and diagonal neighbours.
void render_affine_bg_span(const LineInput& in, std::uint32_t bg, ColumnSpan span, bool smooth,
                           WideLayers& layers);
void render_bitmap_bg(const LineInput& in, LineLayers& layers);
void render_bitmap_bg_span(const LineInput& in, ColumnSpan span, WideLayers& layers);
void render_sprites(const LineInput& in, LineLayers& layers);
// The sprite pass over a view row, with the extended view's sprite position hooks;
// native_clip keeps sprites inside the 240 native columns.
void render_sprites_span(const LineInput& in, ColumnSpan span, bool native_clip,
                         WideLayers& layers);
void apply_foreign_layers(const LineInput& in, LineLayers& layers);
// The screen overlay over a view row (columns shifted by the left margin).
void apply_screen_overlay_span(const LineInput& in, ColumnSpan span, WideLayers& layers);
void compose_output(const LineInput& in, const LineLayers& layers, std::uint8_t* out_row);
// Colour effects and RGB888 output of the first count entries of the layer arrays.
void compose_pixels(const LineInput& in, const std::uint32_t* top_rank,
                    const std::uint16_t* top_color, const std::uint32_t* under_rank,
                    const std::uint16_t* under_color, std::uint32_t count,
                    std::uint8_t* out_row);

}  // namespace gba::ppu_line
