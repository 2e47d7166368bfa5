// Foreign presentation hooks: the three installed pointers, their validity rules, the OBJ
// focus transform and the compositor step that puts a foreign background or overlay in place.
#include "gba/ppu/gba_ppu_foreign.h"

#include <algorithm>

#include "gba/ppu/gba_ppu_passes.h"

namespace gba::foreign_presentation_internal {

namespace {

// These three pointers are all the state the hooks share, and nothing is copied when they are set.
// The two structs are validated again at each use, while the background image is only tested for
// null. The OBJ focus pointer steers the per-sprite transform, and the other two feed the
// compositor step, which writes straight into the line's layer arrays. Data behind a pointer must
// therefore outlive its installation.
const std::uint16_t* g_foreign_background = nullptr;
const GbaForeignObjFocusTransform* g_foreign_obj_focus = nullptr;
const GbaForeignScreenOverlay* g_foreign_screen_overlay = nullptr;

constexpr std::uint32_t kOverlayMaxSide = 64;
constexpr std::uint32_t kMapCells = 64;  // a 512-pixel map is 64 cells of 8 pixels
constexpr std::uint32_t kTileLimit = 1024;
constexpr std::uint32_t kFocusMinScale = 128;
constexpr std::uint32_t kFocusMaxScale = 256;
constexpr std::uint8_t kBgMaskMax = 0xF;
constexpr std::int32_t kLargeSide = 31;  // sides above this count as large sprites
constexpr std::int32_t kRound = 128;
constexpr std::uint32_t kSpritesPerMaskWord = 64;
constexpr std::int32_t kUnitScale = 256;  // 1/256 units

bool valid_range(std::uint16_t first, std::uint16_t count) {
  // The range must end within the tile space: first 1000 with count 24 ends exactly at 1024 and
  // passes, while count 25 fails.
  return count >= 1 && first < kTileLimit && std::uint32_t{first} + count <= kTileLimit;
}

bool in_range(std::uint32_t tile, std::uint16_t first, std::uint16_t count) {
  return tile >= first && tile < std::uint32_t{first} + count;
}

std::int32_t move(std::int32_t value, std::int32_t source, std::int32_t target,
                  std::int32_t scale) {
  // Scales the distance from the source point and re-applies it at the target, rounding halves
  // away from zero. The negative branch negates before shifting so both sides round alike: at
  // scale 128, offsets +5 and -5 become +3 and -3. At scale 256 the move is an exact translation.
  const std::int32_t v = (value - source) * scale;
  return v >= 0 ? target + ((v + kRound) >> 8) : target - ((kRound - v) >> 8);
}

}  // namespace

void set_background(const std::uint16_t* image) { g_foreign_background = image; }
const std::uint16_t* background() { return g_foreign_background; }
void set_obj_focus(const GbaForeignObjFocusTransform* transform) { g_foreign_obj_focus = transform; }
const GbaForeignObjFocusTransform* obj_focus() { return g_foreign_obj_focus; }
void set_screen_overlay(const GbaForeignScreenOverlay* overlay) { g_foreign_screen_overlay = overlay; }
const GbaForeignScreenOverlay* screen_overlay() { return g_foreign_screen_overlay; }

void clear() {
  g_foreign_background = nullptr;
  g_foreign_obj_focus = nullptr;
  g_foreign_screen_overlay = nullptr;
}

// Requiring stride >= width keeps each row's columns inside that row. Both arrays must hold at
// least stride * (height - 1) + width elements, e.g. 240 for a 16x8 overlay with stride 32; that
// cannot be checked here.
bool valid_screen_overlay(const GbaForeignScreenOverlay* o) {
  return o != nullptr && o->version == kForeignOverlayVersion && o->colors != nullptr &&
         o->alpha != nullptr && o->width >= 1 && o->width <= kOverlayMaxSide &&
         o->height >= 1 && o->height <= kOverlayMaxSide && o->stride >= o->width &&
         o->stride <= kOverlayMaxSide && o->reserved16 == 0 && o->reserved32 == 0;
}

bool valid_foreign_obj_focus(const GbaForeignObjFocusTransform* t) {
  if (t == nullptr || t->version != kForeignFocusVersion || t->half_width > kScreenWidth ||
      t->half_height > kScreenHeight || t->flags > kFocusFlagsMax || t->reserved0 != 0 ||
      t->reserved1 != 0 || t->bg_mask > kBgMaskMax || t->bg_enable > 1) {
    return false;
  }
  const bool ranges = (t->flags & kFocusTileRanges) != 0;
  // The keep mask is consulted only for sprites outside the tile ranges, so it is refused without
  // them. A non-zero scale needs the ranges for a similar reason: it applies only to listed tiles.
  if ((t->flags & kFocusKeepMask) != 0 && !ranges) {
    return false;
  }
  if (ranges && (!valid_range(t->tile_first, t->tile_count) ||
                 (t->tile_count2 != 0 && !valid_range(t->tile_first2, t->tile_count2)))) {
    return false;
  }
  if (t->scale != 0 && (t->scale < kFocusMinScale || t->scale > kFocusMaxScale || !ranges)) {
    return false;
  }
  // With the lifted rectangle disabled, its fields must all be zero, so stale values make the
  // whole transform invalid, sprite part included.
  if (t->bg_enable == 0) {
    return t->bg_mask == 0 && t->map_x == 0 && t->map_y == 0 && t->map_width == 0 &&
           t->map_height == 0 && t->screen_x == 0 && t->screen_y == 0 && t->screen_width == 0 &&
           t->screen_height == 0;
  }
  // Map fields count 8-pixel cells and screen fields count pixels. Neither rectangle may wrap:
  // map_x 60 allows a width of 4 but not 5.
  return t->bg_mask != 0 && t->map_width != 0 && t->map_height != 0 && t->map_x < kMapCells &&
         t->map_y < kMapCells && std::uint32_t{t->map_x} + t->map_width <= kMapCells &&
         std::uint32_t{t->map_y} + t->map_height <= kMapCells && t->screen_width != 0 &&
         t->screen_height != 0 && t->screen_x < kScreenWidth && t->screen_y < kScreenHeight &&
         std::uint32_t{t->screen_x} + t->screen_width <= kScreenWidth &&
         std::uint32_t{t->screen_y} + t->screen_height <= kScreenHeight;
}

ForeignFocusResult apply_foreign_obj_focus(std::int32_t* x, std::int32_t* y, std::int32_t w,
                                           std::int32_t h, std::uint32_t tile, bool scalable,
                                           std::uint32_t entry) {
  ForeignFocusResult result;
  const GbaForeignObjFocusTransform* t = g_foreign_obj_focus;
  // An absent or invalid transform gives the default result, unchanged at scale 256, and leaves x
  // and y alone.
  if (!valid_foreign_obj_focus(t)) {
    return result;
  }
  // The box includes both edges: source_x 100 with half_width 10 accepts 90 to 110.
  const auto inside = [t](std::int32_t px, std::int32_t py) {
    return px >= t->source_x - t->half_width && px <= t->source_x + t->half_width &&
           py >= t->source_y - t->half_height && py <= t->source_y + t->half_height;
  };
  const bool inside_corner = inside(*x, *y);
  const bool inside_centre = inside(*x + (w >> 1), *y + (h >> 1));
  // kFocusCornerOnly narrows only which sprites may move. The hiding test further down still
  // accepts either the corner or the centre.
  const bool candidate = inside_corner || ((t->flags & kFocusCornerOnly) == 0 && inside_centre);

  std::int32_t scale = kUnitScale;
  if ((t->flags & kFocusTileRanges) != 0) {
    const bool listed = in_range(tile, t->tile_first, t->tile_count) ||
                        (t->tile_count2 != 0 && in_range(tile, t->tile_first2, t->tile_count2));
    // Sprites outside the ranges never move; they are only kept or hidden. With the keep mask on,
    // the sprite's entry number alone decides, wherever it is on screen, and the hide flags are
    // not looked at. Entry 70 reads bit 6 of the high word.
    if (!listed) {
      if ((t->flags & kFocusKeepMask) != 0) {
        const std::uint64_t mask = entry < kSpritesPerMaskWord ? t->keep_mask_low : t->keep_mask_high;
        const bool keep = ((mask >> (entry % kSpritesPerMaskWord)) & 1u) != 0;
        result.code = keep ? kFocusUnchanged : kFocusHidden;
        return result;
      }
      const bool large = w > kLargeSide || h > kLargeSide;
      if ((inside_corner || inside_centre) &&
          ((t->flags & kFocusHideOthers) != 0 || ((t->flags & kFocusHideLarge) != 0 && large))) {
        result.code = kFocusHidden;
      }
      return result;
    }
    // Sprites that are not scalable keep the unit scale, so they are still moved, but by a plain
    // translation.
    if (scalable && t->scale != 0) {
      scale = t->scale;
    }
  }
  if (!candidate) {
    return result;
  }
  *x = move(*x, t->source_x, t->target_x, scale);
  *y = move(*y, t->source_y, t->target_y, scale);
  result.code = kFocusMoved;
  result.scale = scale;
  return result;
}

}  // namespace gba::foreign_presentation_internal

namespace gba::ppu_line {

namespace {

constexpr std::uint32_t kOverlayMaxAlpha = 16;
constexpr std::uint16_t kChannelMask = 0x1F;
constexpr unsigned kGreenShift = 5;
constexpr unsigned kBlueShift = 10;
constexpr unsigned kGreenLowBitShift = 15;

std::uint32_t mix(std::uint32_t t, std::uint32_t o, std::uint32_t a, std::uint32_t max) {
  // Adding 8 rounds to nearest: t 31, o 0 and a 4 give (372 + 8) >> 4 = 23. The weight 16 - a is
  // unsigned and would wrap for a above 16, so callers must filter alpha first.
  return std::min(max, (t * (kOverlayMaxAlpha - a) + o * a + 8) >> 4);
}

std::uint16_t mix_colors(std::uint16_t t, std::uint16_t o, std::uint32_t a) {
  // Green is blended with 6 bits, bit 15 of the colour being the lowest: green 10 with bit 15 set
  // becomes 21. The result is cut back to 5 bits, and bit 15 of the mixed colour is left clear.
  const auto g6 = [](std::uint16_t c) {
    return (((c >> kGreenShift) & kChannelMask) << 1) | ((c >> kGreenLowBitShift) & 1u);
  };
  const std::uint32_t r = mix(t & kChannelMask, o & kChannelMask, a, 31);
  const std::uint32_t g = mix(g6(t), g6(o), a, 63) >> 1;
  const std::uint32_t b = mix((t >> kBlueShift) & kChannelMask, (o >> kBlueShift) & kChannelMask, a, 31);
  return static_cast<std::uint16_t>(r | (g << kGreenShift) | (b << kBlueShift));
}

LayerPixel foreign_pixel(const LineInput& in, std::uint16_t color, std::uint8_t control) {
  // Foreign pixels pose as BG2, taking its blend target bits and layer number. Their key is larger
  // than that of any game layer, so a sprite or background inserted afterwards lands in front
  // whatever its priority.
  const TargetFlags flags = target_flags(in.bldcnt, video::kBldcntFirstShift + 2,
                                         video::kBldcntSecondShift + 2);
  return LayerPixel{color, 2, flags.pick(control), kForeignKey};
}

void apply_background(const LineInput& in, const std::uint16_t* image, LineLayers& layers) {
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    // focus_used must be tested first, because the focus entries may be unset on lines where that
    // layer was not cleared. A lifted pixel keeps its own key and flags.
    if (layers.focus_used && layers.focus[x].valid()) {
      layers.set_top(x, layers.focus[x]);
    } else {
      layers.set_top(x, foreign_pixel(in, image[in.line * kScreenWidth + x], layers.control[x]));
    }
    // Emptying the second entry drops whatever the game had offered earlier, so it cannot blend
    // through the image. A later offer in front pushes the image down into this slot.
    layers.set_under(x, kEmptyPixel);
  }
}

// Overlay column c lands on layer entry o.x + c + span.left (native column o.x + c).
template <class Layers>
void apply_overlay(const LineInput& in, const GbaForeignScreenOverlay& o, ColumnSpan span,
                   Layers& layers) {
  const std::int32_t r = static_cast<std::int32_t>(in.line) - o.y;
  if (r < 0 || r >= o.height) {
    return;
  }
  // The control bits are honoured only while some window is enabled; otherwise the overlay ignores
  // them for visibility.
  const bool windows = (in.dispcnt & video::kDispcntAnyWindow) != 0;
  for (std::int32_t c = 0; c < o.width; ++c) {
    const std::int32_t x = o.x + c + static_cast<std::int32_t>(span.left);
    // Columns outside the span are skipped one by one, so an overlay may hang over either edge.
    // With o.x = -8, column 0 is dropped when span.left is 0 but lands on entry 32 when it is 40.
    if (x < 0 || x >= static_cast<std::int32_t>(span.count)) {
      continue;
    }
    const std::uint8_t control = layers.control[x];
    const std::uint32_t a = o.alpha[r * o.stride + c];
    // The window test uses the BG2 bit, matching the layer the pixel poses as. Alpha 0 leaves both
    // layer entries untouched, and values above 16 are skipped because mix cannot take them.
    if ((windows && (control & (video::kWinBg0 << 2)) == 0) || a == 0 || a > kOverlayMaxAlpha) {
      continue;
    }
    const std::uint16_t mixed = mix_colors(layers.top(x).color(), o.colors[r * o.stride + c], a);
    // The old top has to be saved before it is overwritten. It stays available as the lower layer
    // of a blend, although its colour is already mixed into the new top.
    layers.set_under(x, layers.top(x));
    layers.set_top(x, foreign_pixel(in, mixed, control));
  }
}

}  // namespace

void apply_foreign_layers(const LineInput& in, LineLayers& layers) {
  // An installed background wins outright: the overlay is not drawn over it. Existing entries are
  // overwritten, so layers meant to appear in front must be offered after this call.
  if (const std::uint16_t* image = foreign_presentation_internal::background()) {
    apply_background(in, image, layers);
    return;
  }
  const GbaForeignScreenOverlay* overlay = foreign_presentation_internal::screen_overlay();
  if (foreign_presentation_internal::valid_screen_overlay(overlay)) {
    apply_overlay(in, *overlay, kNativeSpan, layers);
  }
}

// Only the overlay is handled for a wide row; an installed background neither appears here nor
// suppresses the overlay.
void apply_screen_overlay_span(const LineInput& in, ColumnSpan span, WideLayers& layers) {
  const GbaForeignScreenOverlay* overlay = foreign_presentation_internal::screen_overlay();
  if (foreign_presentation_internal::valid_screen_overlay(overlay)) {
    apply_overlay(in, *overlay, span, layers);
  }
}

}  // namespace gba::ppu_line
