// Per-row state of the extended compositor, shared by its passes: the row's layer arrays over
// the whole view width, the window control of every view column and of the 240 native columns
// of the line, and the flags the margin rules set.
#pragma once

#include <cstdint>

#include "gba/ppu/gba_ppu_passes.h"

namespace gba::ppu_wide {

struct WideRow {
  ppu_line::LineInput in;  // in.line holds the (possibly negative) line, wrapped to 32 bits
  std::int32_t line;
  std::uint32_t width;
  std::uint32_t left;
  bool native_line;     // 0..159
  bool authored;        // g_ws_authored_margin_layers, read once for the row
  bool black_margins;   // the window rule found the margins cannot be told apart: paint black
  std::uint8_t native_control[kScreenWidth];
  ppu_line::WideLayers layers;

  ppu_line::ColumnSpan span() const { return ppu_line::ColumnSpan{left, width}; }
  std::int32_t native_column(std::uint32_t view_column) const {
    return static_cast<std::int32_t>(view_column) - static_cast<std::int32_t>(left);
  }
};

constexpr bool is_native_column(std::int32_t x) {
  return x >= 0 && x < static_cast<std::int32_t>(kScreenWidth);
}
constexpr bool is_native_line(std::int32_t y) {
  return y >= 0 && y < static_cast<std::int32_t>(kScreenHeight);
}

// Window control of every view column (and of the native columns of the line); obj_window is
// the object-window mask of a native line, or null.
void compute_view_controls(WideRow& row, const bool* obj_window);
// True when a producer hook takes part in text background bg on this row, so that the pixel by
// pixel path must draw it.
bool text_bg_needs_hooks(const WideRow& row, std::uint32_t bg);
// Text background bg across the row, pixel by pixel, asking the installed producers.
void render_text_bg_hooked(WideRow& row, std::uint32_t bg);
// Sprite pixels a margin producer supplies.
void render_margin_sprites(WideRow& row);

}  // namespace gba::ppu_wide
