// The extended compositor: one row of a view wider and taller than the game screen, with the
// layer model, windows, colour effects and sprite rules of the native compositor run across the
// whole view width, producers' hooks for what the game never drew, and the rules that paint
// margin pixels black.
#include "gba/ppu/wide/gba_ppu_wide.h"

#include <algorithm>
#include <cstring>

#include "gba/ppu/gba_ppu_compositor.h"
#include "gba/ppu/gba_ppu_foreign.h"
#include "gba/ppu/wide/gba_ppu_wide_row.h"

namespace gba {

namespace {

using namespace ppu_line;
using ppu_wide::WideRow;

constexpr std::size_t kPixelBytes = 3;
constexpr std::uint8_t kWhiteByte = 0xFF;
constexpr std::uint32_t kBg2 = 2;
constexpr std::uint32_t kLastBitmapMode = 5;
constexpr unsigned kBgcntHighShift = 8;
constexpr std::uint32_t kByteMask = 0xFF;

// Margin lines belong to no hardware line: only a game that authors its margins, with a tile
// producer to fill them and no pillarbox, shows anything there.
bool margin_lines_drawn() {
  return g_ws_authored_margin_layers != 0 && g_ws_tilemap_provider != nullptr &&
         g_ws_pillarbox == 0;
}

bool smooth_affine(const LineInput& in, std::int32_t line, std::uint32_t bg) {
  if (g_ws_affine_filter_enabled == 0 || g_ws_affine_filter_provider == nullptr) {
    return false;
  }
  const std::uint32_t x_reg = video::bg_affine_base(bg) + (video::BG2X - video::BG2PA);
  return g_ws_affine_filter_provider(bg, line,
                                     (in.reg(video::bg_cnt(bg)) >> kBgcntHighShift) & kByteMask,
                                     sign_extend28(load32(in.io + x_reg))) != 0;
}

void draw_backgrounds(WideRow& row) {
  const LineInput& in = row.in;
  const std::uint32_t mode = in.mode();
  if (mode >= video::kFirstBitmapMode) {
    if (row.native_line && mode <= kLastBitmapMode && bg_enabled(in.dispcnt, kBg2)) {
      render_bitmap_bg_span(in, row.span(), row.layers);
    }
    return;
  }
  BgPass passes[kBgCount];
  const std::uint32_t count = collect_bg_passes(in, passes);
  for (std::uint32_t p = 0; p < count; ++p) {
    const std::uint32_t bg = passes[p].bg;
    if (passes[p].kind == BgKind::kAffine) {
      // Affine planes have no position for lines outside the screen.
      if (row.native_line) {
        render_affine_bg_span(in, bg, row.span(), smooth_affine(in, row.line, bg), row.layers);
      }
    } else if (ppu_wide::text_bg_needs_hooks(row, bg)) {
      ppu_wide::render_text_bg_hooked(row, bg);
    } else {
      const LinePass pass = p == 0   ? LinePass::kFrontmost
                            : p == 1 ? LinePass::kSecond
                                     : LinePass::kBehindTwo;
      render_text_bg_span(in, bg, pass, row.span(), row.layers);
    }
  }
}

void fill_backdrop(WideRow& row) {
  const TargetFlags flags = target_flags(row.in.bldcnt,
                                         video::kBldcntFirstShift + video::kBldcntBackdropBit,
                                         video::kBldcntSecondShift + video::kBldcntBackdropBit);
  const std::uint16_t color = row.in.bg_color(0);
  for (std::uint32_t v = 0; v < row.width; ++v) {
    row.layers.set_under(v, kEmptyPixel);
    row.layers.set_top(v, LayerPixel{color, kLayerBackdrop, flags.pick(row.layers.control[v]),
                                     kBackdropKey});
  }
}

// Blackens the margin columns a rule asks for: the window rule's flag, or a pillarbox on a line
// that shows a background.
void paint_black_margins(const WideRow& row, std::uint8_t* dest) {
  const bool any_bg = (row.in.dispcnt & video::kDispcntBgEnableMask) != 0;
  const bool left_black = row.black_margins || (any_bg && (g_ws_pillarbox != 0 || g_ws_pillarbox_left != 0));
  const bool right_black = row.black_margins || (any_bg && (g_ws_pillarbox != 0 || g_ws_pillarbox_right != 0));
  const std::uint32_t native_end = std::min(row.width, row.left + kScreenWidth);
  if (left_black) {
    std::memset(dest, 0, std::min(row.left, row.width) * kPixelBytes);
  }
  if (right_black && native_end < row.width) {
    std::memset(dest + native_end * kPixelBytes, 0, (row.width - native_end) * kPixelBytes);
  }
}

}  // namespace

void render_scanline_wide(std::uint8_t* out, std::int32_t line, std::uint16_t dispcnt,
                          const std::uint8_t* io, const std::uint8_t* vram,
                          const std::uint8_t* oam, const std::uint8_t* pal, std::uint32_t width,
                          std::uint32_t left, std::uint32_t top) {
  const std::int64_t view_row = static_cast<std::int64_t>(top) + line;
  if (view_row < 0 || width == 0 || width > kMaxViewWidth) {
    return;
  }
  std::uint8_t* dest = out + static_cast<std::size_t>(view_row) * width * kPixelBytes;
  const std::size_t row_bytes = std::size_t{width} * kPixelBytes;
  const bool native_line = ppu_wide::is_native_line(line);
  if (!native_line && !margin_lines_drawn()) {
    std::memset(dest, 0, row_bytes);
    return;
  }
  if ((dispcnt & video::kDispcntForcedBlank) != 0) {
    std::memset(dest, kWhiteByte, row_bytes);
    return;
  }

  WideRow row;  // the layer arrays are filled below before they are read
  row.in = LineInput{static_cast<std::uint32_t>(line), dispcnt, io, vram, oam, pal,
                     load16(io + video::BLDCNT)};
  row.line = line;
  row.width = width;
  row.left = left;
  row.native_line = native_line;
  row.authored = g_ws_authored_margin_layers != 0;
  row.black_margins = false;

  bool obj_window[kScreenWidth];
  const bool* mask = nullptr;
  if (native_line && (dispcnt & video::kDispcntObjWinEnable) != 0) {
    std::memset(obj_window, 0, sizeof obj_window);
    mark_obj_window_scanline(obj_window, row.in.line, dispcnt, vram, oam);
    mask = obj_window;
  }
  ppu_wide::compute_view_controls(row, mask);
  fill_backdrop(row);
  draw_backgrounds(row);
  if (foreign_presentation_internal::background() == nullptr) {
    apply_screen_overlay_span(row.in, row.span(), row.layers);
  }
  const bool objects = (dispcnt & video::kDispcntObjEnable) != 0;
  if (objects && native_line) {
    render_sprites_span(row.in, row.span(), g_ws_obj_native_clip != 0, row.layers);
  }
  if (objects && g_ws_obj_margin_provider != nullptr && g_ws_pillarbox == 0) {
    ppu_wide::render_margin_sprites(row);
  }
  compose_pixels(row.in, row.layers.top_rank, row.layers.top_color, row.layers.under_rank,
                 row.layers.under_color, width, dest);
  paint_black_margins(row, dest);
}

}  // namespace gba
