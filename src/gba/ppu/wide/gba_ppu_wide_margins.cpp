// What the extended view decides about its margins: the window control of margin columns, and
// the sprite pixels a producer supplies for them.
#include <algorithm>
#include <cstring>

#include "gba/ppu/wide/gba_ppu_wide.h"
#include "gba/ppu/wide/gba_ppu_wide_row.h"

namespace gba::ppu_wide {

namespace {

using ppu_line::layer_meta;
using ppu_line::layer_rank;

constexpr std::uint16_t kTransparentBit = 0x8000;
constexpr std::uint32_t kMaxObjPriority = 3;
constexpr std::uint8_t kOrderMask = 0x7F;
// first + 576 taken as a 32-bit unsigned sum must not pass 1152: first lies in -576..576.
constexpr std::uint32_t kMarginFirstBias = kWsMaxMarginObjPixels;
constexpr std::uint32_t kMarginFirstSpan = 2 * kWsMaxMarginObjPixels;

bool all_equal(const std::uint8_t* control) {
  return std::all_of(control, control + kScreenWidth,
                     [first = control[0]](std::uint8_t c) { return c == first; });
}

}  // namespace

void compute_view_controls(WideRow& row, const bool* obj_window) {
  ppu_line::native_window_controls(row.in, row.line, obj_window, row.native_control);
  std::uint8_t* control = row.layers.control;
  if ((row.in.dispcnt & video::kDispcntAnyWindow) == 0) {
    std::memset(control, video::kWinAllEnabled, row.width);
    return;
  }
  // Margin columns have no hardware window of their own. Without a tile producer, or when the
  // game authors its margins, they follow the outside window. With a producer that fills them
  // from the world map they can only continue the line when every native column agrees;
  // otherwise no choice is right and the margins are painted black.
  std::uint8_t margin = static_cast<std::uint8_t>(row.in.reg(video::WINOUT) & video::kWinControlMask);
  if (g_ws_tilemap_provider != nullptr && !row.authored) {
    if (all_equal(row.native_control)) {
      margin = row.native_control[0];
    } else {
      margin = 0;
      row.black_margins = true;
    }
  }
  for (std::uint32_t v = 0; v < row.width; ++v) {
    const std::int32_t d = row.native_column(v);
    control[v] = is_native_column(d) ? row.native_control[d] : margin;
  }
}

void render_margin_sprites(WideRow& row) {
  std::int32_t first = 0;
  std::uint32_t count = 0;
  const WsMarginObjPixel* pixels = g_ws_obj_margin_provider(row.line, &first, &count, 0);
  if (pixels == nullptr || count < 1 || count > kWsMaxMarginObjPixels ||
      static_cast<std::uint32_t>(first) + kMarginFirstBias > kMarginFirstSpan) {
    return;
  }
  const std::uint8_t second =
      ((row.in.bldcnt >> (video::kBldcntSecondShift + video::kBldcntObjBit)) & 1u)
          ? ppu_line::kSecondTarget
          : 0;
  const std::uint16_t meta =
      layer_meta(ppu_line::kLayerObj, static_cast<std::uint8_t>(ppu_line::kValid | second));
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::int32_t c = first + static_cast<std::int32_t>(j);
    if (row.native_line && is_native_column(c)) {
      continue;  // the sprites of object memory cover the game screen
    }
    const std::int32_t v = c + static_cast<std::int32_t>(row.left);
    if (v < 0 || v >= static_cast<std::int32_t>(row.width)) {
      continue;
    }
    const WsMarginObjPixel& p = pixels[j];
    if ((p.color & kTransparentBit) != 0 || p.priority > kMaxObjPriority) {
      continue;
    }
    if (!row.authored && (row.layers.control[v] & video::kWinObj) == 0) {
      continue;
    }
    const std::int32_t key = ppu_line::obj_key(p.priority, p.order & kOrderMask);
    row.layers.insert(static_cast<std::uint32_t>(v), layer_rank(key, meta), p.color);
  }
}

}  // namespace gba::ppu_wide
