// The sprite pass of the compositor and the object-window mask. Entries are visited from 127
// down to 0; the priority key (priority * 256 + entry) puts the lower entry in front whatever
// the visiting order. There is no per-line sprite limit.
#include <algorithm>
#include <iterator>

#include "gba/ppu/gba_ppu_compositor.h"
#include "gba/ppu/gba_ppu_foreign.h"
#include "gba/ppu/gba_ppu_passes.h"
#include "gba/ppu/gba_ppu_sprite_attrs.h"
#include "gba/ppu/gba_ppu_sprite_lines.h"
#include "gba/ppu/wide/gba_ppu_wide.h"

namespace gba::ppu_line {

namespace {

constexpr unsigned kFractionBits = 8;
constexpr std::int32_t kBlockSide = 8;
constexpr std::int32_t kScaleRound = 128;
constexpr std::int32_t kMinScaledExtent = 383;  // below this a scaled side collapses to 1

// The native columns a sprite may land on: lo <= x < hi. The native screen is 0..240; the
// extended view reaches into its margins.
struct Clip {
  std::int32_t lo;
  std::int32_t hi;
};
constexpr Clip kNativeClip{0, static_cast<std::int32_t>(kScreenWidth)};

// Visits every opaque texel of a sprite on one line: fn(native x, palette index).
// scale is 256 except for sprites a foreign focus transform shrinks.
template <typename Fn>
void walk_regular(const Sprite& s, const SpriteTexels& t, std::uint32_t line, std::int32_t scale,
                  Clip clip, Fn&& fn) {
  const std::int32_t drawn_h = s.h * scale > kMinScaledExtent ? (s.h * scale + kScaleRound) >> 8 : 1;
  const std::int32_t drawn_w = s.w * scale > kMinScaledExtent ? (s.w * scale + kScaleRound) >> 8 : 1;
  const auto dy = static_cast<std::uint32_t>(static_cast<std::int32_t>(line) - s.y);
  if (dy >= static_cast<std::uint32_t>(drawn_h)) {
    return;
  }
  // Unscaled, the row is dy itself; the division (slow on every host) is for scaled sprites.
  const std::uint32_t r = drawn_h == s.h ? dy
                                         : static_cast<std::uint32_t>(s.h) * (2 * dy + 1) /
                                               (2 * static_cast<std::uint32_t>(drawn_h));
  const std::uint32_t blocks_high = static_cast<std::uint32_t>(s.h / kBlockSide);
  const std::uint32_t block_row = s.vflip ? blocks_high - 1 - r / kBlockSide : r / kBlockSide;
  const std::uint32_t row = s.vflip ? kBlockSide - 1 - r % kBlockSide : r % kBlockSide;
  const std::uint32_t blocks_wide = static_cast<std::uint32_t>(s.w / kBlockSide);

  if (drawn_w == s.w) {
    // Unscaled: one packed tile row per 8 columns, mirrored once when flipped.
    const unsigned bits = t.colors256 ? 8 : 4;
    const std::uint32_t texel_mask = (1u << bits) - 1;
    for (std::uint32_t b = 0; b < blocks_wide; ++b) {
      const std::int32_t block_x = s.x + static_cast<std::int32_t>(b) * kBlockSide;
      const std::int32_t first = std::max(0, clip.lo - block_x);
      const std::int32_t end = std::min(kBlockSide, clip.hi - block_x);
      if (first >= end) {
        continue;
      }
      const std::uint32_t bx = s.hflip ? blocks_wide - 1 - b : b;
      std::uint64_t texels = t.block_row(t.block_tile(bx, block_row), row);
      if (texels == 0) {
        continue;
      }
      if (s.hflip) {
        texels = mirror_texel_row(texels, t.colors256);
      }
      texels >>= bits * static_cast<unsigned>(first);
      for (std::int32_t k = first; k < end; ++k, texels >>= bits) {
        const auto texel = static_cast<std::uint32_t>(texels) & texel_mask;
        if (texel != 0) {
          fn(block_x + k, t.colors256 ? texel : t.bank + texel);
        }
      }
    }
    return;
  }
  const auto w = static_cast<std::uint32_t>(s.w);
  const std::uint32_t v = s.vflip ? static_cast<std::uint32_t>(s.h) - 1 - r : r;
  for (std::int32_t c = 0; c < drawn_w; ++c) {
    const std::int32_t sx = s.x + c;
    if (sx < clip.lo || sx >= clip.hi) {
      continue;
    }
    std::uint32_t u = w * (2 * static_cast<std::uint32_t>(c) + 1) / (2 * static_cast<std::uint32_t>(drawn_w));
    if (s.hflip) {
      u = w - 1 - u;
    }
    const std::uint32_t index = t.texel(u, v);
    if (index != 0) {
      fn(sx, index);
    }
  }
}

template <typename Fn>
void walk_affine(const Sprite& s, const SpriteTexels& t, const AffineParams& p,
                 std::uint32_t line, Clip clip, Fn&& fn) {
  const std::int32_t bw = s.box_w();
  const std::int32_t bh = s.box_h();
  const auto dy = static_cast<std::uint32_t>(static_cast<std::int32_t>(line) - s.y);
  if (dy >= static_cast<std::uint32_t>(bh)) {
    return;
  }
  const std::int32_t iy = static_cast<std::int32_t>(dy) - bh / 2;
  std::int32_t tx = iy * p.pb - (bw / 2) * p.pa;
  std::int32_t ty = iy * p.pd - (bw / 2) * p.pc;
  for (std::int32_t c = 0; c < bw; ++c, tx += p.pa, ty += p.pc) {
    const auto u = static_cast<std::uint32_t>(s.w / 2 + (tx >> kFractionBits));
    const auto v = static_cast<std::uint32_t>(s.h / 2 + (ty >> kFractionBits));
    const std::int32_t sx = s.x + c;
    if (u >= static_cast<std::uint32_t>(s.w) || v >= static_cast<std::uint32_t>(s.h) ||
        sx < clip.lo || sx >= clip.hi) {
      continue;
    }
    const std::uint32_t index = t.texel(u, v);
    if (index != 0) {
      fn(sx, index);
    }
  }
}

template <typename Fn>
void walk_sprite(const Sprite& s, const std::uint8_t* vram, const std::uint8_t* oam,
                 std::uint16_t dispcnt, std::uint32_t line, std::int32_t scale, Clip clip,
                 Fn&& fn) {
  const SpriteTexels t = sprite_texels(s, vram, dispcnt);
  if (s.affine) {
    walk_affine(s, t, sprite_affine_params(oam, s.affine_group), line, clip, fn);
  } else {
    walk_regular(s, t, line, scale, clip, fn);
  }
}

constexpr std::uint16_t kAttr1XMask = 0x1FF;

// The extended view lets outside producers place a sprite: the attribute hook first, then the
// raw-x hook; the first that answers wins, else the attribute's own signed x stands.
std::int32_t hooked_sprite_x(const std::uint8_t* oam, std::uint32_t entry, std::int32_t x) {
  const std::uint8_t* p = oam + entry * kOamEntryBytes;
  const std::uint16_t a1 = load16(p + 2);
  const std::int32_t raw = a1 & kAttr1XMask;
  if (g_ws_obj_attr_x_provider != nullptr) {
    std::int32_t hooked = raw;
    if (g_ws_obj_attr_x_provider(entry, load16(p), a1, load16(p + 4), &hooked) != 0) {
      return hooked;
    }
  }
  if (g_ws_obj_x_provider != nullptr) {
    std::int32_t hooked = raw;
    if (g_ws_obj_x_provider(static_cast<std::uint32_t>(raw), &hooked) != 0) {
      return hooked;
    }
  }
  return x;
}

// The sprite layer of one line: the frontmost sprite texel of every column. Sprites form one
// layer, so what lies under a sprite pixel is the best background or the backdrop, never a
// second sprite: the sprites settle among themselves first and the winner alone is offered.
template <std::uint32_t kWidth>
struct SpriteRow {
  std::uint32_t rank[kWidth];
  std::uint16_t color[kWidth];
  std::uint32_t first = kWidth;  // the columns touched, first..last
  std::uint32_t last = 0;

  void clear() { std::fill(std::begin(rank), std::end(rank), layer_rank(kEmptyKey, 0)); }
  void put(std::uint32_t x, std::uint32_t r, std::uint16_t c) {
    if (r < (rank[x] & kRankKeyMask)) {
      rank[x] = r;
      color[x] = c;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  }
  template <class Layers>
  void offer_to(Layers& layers) const {
    for (std::uint32_t x = first; x <= last && first < kWidth; ++x) {
      if ((rank[x] >> kRankKeyShift) != static_cast<std::uint32_t>(kEmptyKey)) {
        layers.insert(x, rank[x], color[x]);
      }
    }
  }
};

// Target flags of a sprite where effects are on. BLDCNT's sprite bit makes every sprite a first
// target like any layer; a semi-transparent sprite is also marked so it blends over a second
// target whatever the effect mode (and takes brightness only through BLDCNT).
std::uint8_t sprite_flags_with_effects(std::uint8_t base, std::uint16_t bldcnt, bool semi) {
  const bool first = ((bldcnt >> (video::kBldcntFirstShift + video::kBldcntObjBit)) & 1u) != 0;
  return static_cast<std::uint8_t>(base | (first ? kFirstTarget : 0) | (semi ? kSemiTransparent : 0));
}

// Sprite texels at native column x land on layer entry x + span.left.
template <class Layers>
void draw_sprites(const LineInput& in, ColumnSpan span, Clip clip, bool position_hooks,
                  Layers& layers) {
  const GbaForeignObjFocusTransform* focus = foreign_presentation_internal::obj_focus();
  const bool focus_on = foreign_presentation_internal::valid_foreign_obj_focus(focus);
  const std::uint8_t second =
      ((in.bldcnt >> (video::kBldcntSecondShift + video::kBldcntObjBit)) & 1u) ? kSecondTarget : 0;
  const bool windows = (in.dispcnt & video::kDispcntAnyWindow) != 0;
  SpriteRow<Layers::kColumns> sprites;
  sprites.clear();
  for (std::uint32_t n = kSpriteCount; n-- > 0;) {
    // A focus transform may move a sprite onto the line, so only without one can the box test
    // come first.
    if (!focus_on && !sprite_may_cover(in.oam, n, in.line)) {
      continue;
    }
    Sprite s;
    if (!decode_sprite(in.oam, n, in.dispcnt, s) || s.obj_mode == kObjModeWindow ||
        s.obj_mode == kObjModeProhibited) {
      continue;
    }
    if (position_hooks) {
      s.x = hooked_sprite_x(in.oam, n, s.x);
    }
    std::int32_t scale = kUnitScale;
    if (focus_on) {
      const ForeignFocusResult r = foreign_presentation_internal::apply_foreign_obj_focus(
          &s.x, &s.y, s.box_w(), s.box_h(), s.tile, !s.affine, n);
      if (r.code == kFocusHidden) {
        continue;
      }
      scale = r.scale;
    }
    const std::int32_t key = obj_key(s.priority, n);
    const auto base = static_cast<std::uint8_t>(kValid | second);
    const std::uint8_t with_effects =
        sprite_flags_with_effects(base, in.bldcnt, s.obj_mode == kObjModeSemiTransparent);
    const std::uint32_t rank_by_effects[2] = {layer_rank(key, layer_meta(kLayerObj, base)),
                                              layer_rank(key, layer_meta(kLayerObj, with_effects))};
    const auto left = static_cast<std::int32_t>(span.left);
    if (!windows) {  // every pixel's control is 0x3F: sprites and effects enabled
      walk_sprite(s, in.vram, in.oam, in.dispcnt, in.line, scale, clip,
                  [&](std::int32_t x, std::uint32_t index) {
                    sprites.put(static_cast<std::uint32_t>(x + left), rank_by_effects[1],
                                in.obj_color(index));
                  });
      continue;
    }
    walk_sprite(s, in.vram, in.oam, in.dispcnt, in.line, scale, clip,
                [&](std::int32_t x, std::uint32_t index) {
                  const auto i = static_cast<std::uint32_t>(x + left);
                  const std::uint8_t control = layers.control[i];
                  if ((control & video::kWinObj) == 0) {
                    return;
                  }
                  sprites.put(i, rank_by_effects[(control & video::kWinEffects) != 0],
                              in.obj_color(index));
                });
  }
  sprites.offer_to(layers);
}

}  // namespace

void render_sprites(const LineInput& in, LineLayers& layers) {
  if (in.line < kScreenHeight && !foreign_presentation_internal::valid_foreign_obj_focus(
          foreign_presentation_internal::obj_focus())) {
    render_sprites_listed(in, layers);
    return;
  }
  draw_sprites(in, kNativeSpan, kNativeClip, false, layers);
}

void render_sprites_span(const LineInput& in, ColumnSpan span, bool native_clip,
                         WideLayers& layers) {
  // Every texel must land inside the view; with the native clip inside the game screen too.
  Clip clip{-static_cast<std::int32_t>(span.left),
            static_cast<std::int32_t>(span.count) - static_cast<std::int32_t>(span.left)};
  if (native_clip) {
    clip.lo = std::max(clip.lo, kNativeClip.lo);
    clip.hi = std::min(clip.hi, kNativeClip.hi);
  }
  draw_sprites(in, span, clip, true, layers);
}

}  // namespace gba::ppu_line

namespace gba {

void mark_obj_window_scanline(bool* mask, std::uint32_t line, std::uint16_t dispcnt,
                              const std::uint8_t* vram, const std::uint8_t* oam) {
  using namespace ppu_line;
  for (std::uint32_t n = kSpriteCount; n-- > 0;) {
    Sprite s;
    if (!sprite_may_cover(oam, n, line) || !decode_sprite(oam, n, dispcnt, s) ||
        s.obj_mode != kObjModeWindow) {
      continue;
    }
    walk_sprite(s, vram, oam, dispcnt, line, kUnitScale, kNativeClip,
                [mask](std::int32_t x, std::uint32_t) { mask[x] = true; });
  }
}

}  // namespace gba
