// The native scanline compositor: layers offer pixels with priority keys, each screen pixel
// keeps the two frontmost offers, and a final pass applies the colour effects and writes RGB888.
#include "gba/ppu/gba_ppu_compositor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "gba/ppu/gba_ppu_foreign.h"
#include "gba/ppu/gba_ppu_passes.h"
#include "gba/ppu/gba_ppu_sprite_lines.h"

namespace gba {

namespace {

using namespace ppu_line;

constexpr std::uint8_t kWhiteByte = 0xFF;
constexpr std::uint32_t kBg0 = 0;
constexpr std::uint32_t kBg2 = 2;
constexpr std::uint32_t kBg3 = 3;
constexpr std::uint32_t kLastBitmapMode = 5;

// The backgrounds of each mode, BG0 to BG3.
constexpr BgKind kText = BgKind::kText;
constexpr BgKind kAffine = BgKind::kAffine;
constexpr std::uint32_t kTiledModes = 3;
//                                              BG0    BG1    BG2      BG3
constexpr bool kModeHasBg[kTiledModes][4] = {{true,  true,  true,    true},     // mode 0
                                             {true,  true,  true,    false},    // mode 1
                                             {false, false, true,    true}};    // mode 2
constexpr BgKind kModeBgKind[kTiledModes][4] = {{kText, kText, kText,   kText},
                                                {kText, kText, kAffine, kText},
                                                {kText, kText, kAffine, kAffine}};

// Keys are unique, so the order of the passes does not change the picture; drawing front to
// back lets a background skip the pixels two nearer layers already cover.
void draw_backgrounds(const LineInput& in, LineLayers& layers) {
  const std::uint32_t mode = in.mode();
  if (mode >= video::kFirstBitmapMode) {
    if (mode <= kLastBitmapMode && bg_enabled(in.dispcnt, kBg2)) {
      render_bitmap_bg(in, layers);
    }
    return;  // modes 6 and 7 show no background
  }
  BgPass passes[kBgCount];
  const std::uint32_t count = collect_bg_passes(in, passes);
  for (std::uint32_t p = 0; p < count; ++p) {
    if (passes[p].kind == BgKind::kText) {
      const LinePass pass = p == 0   ? LinePass::kFrontmost
                            : p == 1 ? LinePass::kSecond
                                     : LinePass::kBehindTwo;
      render_text_bg(in, passes[p].bg, pass, layers);
    } else {
      render_affine_bg(in, passes[p].bg, layers);
    }
  }
}

// Without a foreign focus layer the text backgrounds are stacked whole (the backdrop with them);
// an affine background then joins through the insertion rule, which does not depend on order.
void draw_tiled_backgrounds_stacked(const LineInput& in, LineLayers& layers) {
  BgPass passes[kBgCount];
  const std::uint32_t count = collect_bg_passes(in, passes);
  std::uint32_t text_bgs[kBgCount];
  std::uint32_t text_count = 0;
  for (std::uint32_t p = 0; p < count; ++p) {
    if (passes[p].kind == BgKind::kText) {
      text_bgs[text_count++] = passes[p].bg;
    }
  }
  stack_text_bgs(in, text_bgs, text_count, layers);
  for (std::uint32_t p = 0; p < count; ++p) {
    if (passes[p].kind == BgKind::kAffine) {
      render_affine_bg(in, passes[p].bg, layers);
    }
  }
}

void fill_backdrop(const LineInput& in, LineLayers& layers) {
  const TargetFlags backdrop_flags = target_flags(
      in.bldcnt, video::kBldcntFirstShift + video::kBldcntBackdropBit,
      video::kBldcntSecondShift + video::kBldcntBackdropBit);
  const std::uint16_t backdrop = in.bg_color(0);
  const LayerPixel backdrop_pixel[2] = {
      LayerPixel{backdrop, kLayerBackdrop, backdrop_flags.by_effects[0], kBackdropKey},
      LayerPixel{backdrop, kLayerBackdrop, backdrop_flags.by_effects[1], kBackdropKey}};
  const bool windows = (in.dispcnt & video::kDispcntAnyWindow) != 0;
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    layers.set_under(x, kEmptyPixel);
    layers.set_top(x, backdrop_pixel[!windows || (layers.control[x] & video::kWinEffects) != 0]);
  }
}

// A foreign focus transform may move sprites between lines: then any line may hold one that
// blends.
bool sprites_may_blend(std::uint32_t line, std::uint16_t dispcnt, const std::uint8_t* oam) {
  if ((dispcnt & video::kDispcntObjEnable) == 0) {
    return false;
  }
  return line > kLastVisibleLine ||
         foreign_presentation_internal::valid_foreign_obj_focus(
             foreign_presentation_internal::obj_focus()) ||
         listed_sprites_blend(oam, dispcnt, line);
}

}  // namespace

namespace ppu_line {

std::uint32_t collect_bg_passes(const LineInput& in, BgPass* passes) {
  const std::uint32_t mode = in.mode();
  if (mode >= video::kFirstBitmapMode) {
    return 0;
  }
  std::uint32_t count = 0;
  for (std::uint32_t bg = kBg0; bg <= kBg3; ++bg) {
    if (!kModeHasBg[mode][bg] || !bg_enabled(in.dispcnt, bg)) {
      continue;
    }
    const BgPass pass{bg_key(in.reg(video::bg_cnt(bg)) & video::kBgcntPriorityMask, bg), bg,
                      kModeBgKind[mode][bg]};
    std::uint32_t at = count++;
    for (; at > 0 && passes[at - 1].key > pass.key; --at) {
      passes[at] = passes[at - 1];
    }
    passes[at] = pass;
  }
  return count;
}

}  // namespace ppu_line

void render_scanline_internal(std::uint8_t* out, std::uint32_t line, std::uint16_t dispcnt,
                              const std::uint8_t* io, const std::uint8_t* vram,
                              const std::uint8_t* oam, const std::uint8_t* pal) {
  if (line > kLastVisibleLine) {
    return;
  }
  render_scanline_row(out + std::size_t{line} * kScreenWidth * 3, line, dispcnt, io, vram, oam,
                      pal);
}

void render_scanline_row(std::uint8_t* row, std::uint32_t line, std::uint16_t dispcnt,
                         const std::uint8_t* io, const std::uint8_t* vram,
                         const std::uint8_t* oam, const std::uint8_t* pal) {
  if ((dispcnt & video::kDispcntForcedBlank) != 0) {
    std::memset(row, kWhiteByte, std::size_t{kScreenWidth} * 3);
    return;
  }
  const LineInput in{line, dispcnt, io, vram, oam, pal, load16(io + video::BLDCNT),
                     sprites_may_blend(line, dispcnt, oam)};
  LineLayers layers;  // every array is filled below before it is read

  const bool obj_window = (dispcnt & video::kDispcntObjWinEnable) != 0;
  if (obj_window) {
    std::memset(layers.obj_window, 0, sizeof layers.obj_window);
    mark_obj_window_scanline(layers.obj_window, line, dispcnt, vram, oam);
  }
  compute_window_controls(in, layers);

  const GbaForeignObjFocusTransform* focus = foreign_presentation_internal::obj_focus();
  layers.focus_used = focus != nullptr && focus->bg_enable != 0 &&
                      foreign_presentation_internal::valid_foreign_obj_focus(focus);
  if (layers.focus_used) {
    std::fill(std::begin(layers.focus), std::end(layers.focus), kEmptyPixel);
  }

  if (!layers.focus_used && in.mode() < video::kFirstBitmapMode) {
    draw_tiled_backgrounds_stacked(in, layers);
  } else {
    fill_backdrop(in, layers);
    draw_backgrounds(in, layers);
  }
  apply_foreign_layers(in, layers);
  if ((dispcnt & video::kDispcntObjEnable) != 0) {
    render_sprites(in, layers);
  }
  compose_output(in, layers, row);
}

}  // namespace gba
