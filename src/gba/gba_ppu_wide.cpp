// The extended wide view.
//
// TODO: the full extended compositor (every layer across the whole view width, the tile-map,
// column, sprite-position and margin-sprite providers, authored margin layers, affine
// smoothing and the black-margin rules) is still to come. Until then a native line is drawn by
// the native compositor and placed at its view position, margin columns and margin lines are
// black, and forced blank whitens a native line across the whole view width.
#include "gba/gba_ppu_wide.h"

#include <cstring>

#include "gba/gba_ppu_compositor.h"
#include "gba/gba_ppu_regs.h"
#include "gba/gba_ppu_timing.h"

int g_ws_pillarbox = 0;
int g_ws_pillarbox_left = 0;
int g_ws_pillarbox_right = 0;
int g_ws_authored_margin_layers = 0;

namespace gba {

namespace {

constexpr std::size_t kPixelBytes = 3;
constexpr std::uint8_t kWhiteByte = 0xFF;

}  // namespace

void render_scanline_wide(std::uint8_t* out, std::int32_t line, std::uint16_t dispcnt,
                          const std::uint8_t* io, const std::uint8_t* vram,
                          const std::uint8_t* oam, const std::uint8_t* pal, std::uint32_t width,
                          std::uint32_t left, std::uint32_t top) {
  const auto view_row = static_cast<std::int64_t>(top) + line;
  if (view_row < 0) {
    return;
  }
  std::uint8_t* row = out + static_cast<std::size_t>(view_row) * width * kPixelBytes;
  const std::size_t row_bytes = std::size_t{width} * kPixelBytes;
  if (line < 0 || line > static_cast<std::int32_t>(kLastVisibleLine)) {
    std::memset(row, 0, row_bytes);
    return;
  }
  if ((dispcnt & video::kDispcntForcedBlank) != 0) {
    std::memset(row, kWhiteByte, row_bytes);
    return;
  }
  std::uint8_t native[kScreenWidth * kPixelBytes];
  render_scanline_row(native, static_cast<std::uint32_t>(line), dispcnt, io, vram, oam, pal);
  std::memset(row, 0, row_bytes);
  const std::uint32_t columns = left + kScreenWidth <= width ? kScreenWidth
                                : width > left             ? width - left
                                                           : 0;
  std::memcpy(row + std::size_t{left} * kPixelBytes, native, columns * kPixelBytes);
}

}  // namespace gba
