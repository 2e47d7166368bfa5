// Affine backgrounds (rotated and scaled 256-colour tile planes) and the bitmap backgrounds of
// modes 3 to 5, which the hardware walks with the same BG2 affine parameters.
#include "gba/ppu/gba_ppu_passes.h"

namespace gba::ppu_line {

namespace {

// Side for size field 0; each step of the field doubles it, giving 128, 256, 512 or 1024 texels.
// Every side is a power of two, which the wrap mask in texel depends on.
constexpr std::uint32_t kAffineMinSide = 128;
constexpr std::uint16_t kAffineSizeMask = 0x3;
constexpr unsigned kFractionBits = 8;
constexpr std::int32_t kUnitStep = 1 << kFractionBits;  // one texel per screen pixel
constexpr std::uint32_t kTileSide = 8;
constexpr std::uint32_t kTileBytes = 64;  // 8 x 8 texels of one byte
constexpr std::uint32_t kBitmapBg = 2;

// PA, PB, PC, PD at consecutive halfwords, then X and Y words.
constexpr std::uint32_t kPbOffset = 2;
constexpr std::uint32_t kPcOffset = 4;
constexpr std::uint32_t kPdOffset = 6;
constexpr std::uint32_t kXOffset = 8;
constexpr std::uint32_t kYOffset = 12;

// The texture walk of one line: the point of screen pixel i is (x0 + i * pa, y0 + i * pc).
struct AffineWalk {
  // Both coordinates and both steps are signed fixed point with 8 fraction bits, so 256 is one
  // texel.
  std::int32_t x0;
  std::int32_t y0;
  std::int32_t pa;
  std::int32_t pc;
};

// The halfword is reinterpreted as signed before it widens: 0xFF00 becomes -256, a step of one
// texel backwards, where plain widening would give 65280.
std::int32_t param(const LineInput& in, std::uint32_t offset) {
  return static_cast<std::int16_t>(in.reg(offset));
}

AffineWalk affine_walk(const LineInput& in, std::uint32_t bg) {
  const std::uint32_t base = video::bg_affine_base(bg);
  const auto x = static_cast<std::uint32_t>(sign_extend28(load32(in.io + base + kXOffset)));
  const auto y = static_cast<std::uint32_t>(sign_extend28(load32(in.io + base + kYOffset)));
  const auto pb = static_cast<std::uint32_t>(param(in, base + kPbOffset));
  const auto pd = static_cast<std::uint32_t>(param(in, base + kPdOffset));
  return AffineWalk{static_cast<std::int32_t>(x + in.line * pb),
                    static_cast<std::int32_t>(y + in.line * pd), param(in, base),
                    param(in, base + kPcOffset)};
}

// start + i * delta modulo 2^32. A negative delta still works, since its unsigned image wraps back
// to the right sum, and overflow stays defined.
std::int32_t step(std::int32_t start, std::int32_t delta, std::uint32_t i) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(start) +
                                   i * static_cast<std::uint32_t>(delta));
}

// Moves the start back by left columns, so that entry left lands on the original start. With pa =
// 256 and left = 8, x0 drops by 2048, and entry 8 adds it back. Negating pa or pc cannot overflow,
// as both were widened from 16 bits.
AffineWalk shifted(AffineWalk walk, std::uint32_t left) {
  walk.x0 = step(walk.x0, -walk.pa, left);
  walk.y0 = step(walk.y0, -walk.pc, left);
  return walk;
}

// One affine plane's layout: texel lookups with the plane's wrap rule.
struct AffinePlane {
  // In texels. It must be a power of two, and tiles_per_row must be side / 8.
  std::int32_t side;
  std::uint32_t screen_base;
  std::uint32_t char_base;
  std::uint32_t tiles_per_row;
  bool wrap;

  // Palette index at integer texture point (tx, ty); 0 is transparent or outside the plane.
  std::uint8_t texel(const std::uint8_t* vram, std::int32_t tx, std::int32_t ty) const {
    // With side 128 and wrap on, tx = -1 becomes 127. Without wrap the same point returns 0, which
    // callers treat as transparent.
    if (wrap) {
      tx &= side - 1;  // side is a power of two: a mask is the modulo of a negative value too
      ty &= side - 1;
    } else if (tx < 0 || ty < 0 || tx >= side || ty >= side) {
      return 0;
    }
    const auto ux = static_cast<std::uint32_t>(tx);
    const auto uy = static_cast<std::uint32_t>(ty);
    // The map holds one byte per tile. For (10, 17) on a 128-texel plane, the entry is 1 + 2 * 16
    // = 33, and the texel within that tile is 1 * 8 + 2 = 10.
    const std::uint32_t tile = vram[screen_base + ux / kTileSide + (uy / kTileSide) * tiles_per_row];
    return vram[char_base + tile * kTileBytes + (uy % kTileSide) * kTileSide + ux % kTileSide];
  }
};

constexpr std::uint32_t kFractionMask = 0xFF;
constexpr std::uint32_t kUnitWeight = 256;
constexpr std::uint32_t kWeightRound = 0x8000;
constexpr unsigned kWeightShift = 16;
constexpr std::uint16_t kChannel = 0x1F;
constexpr unsigned kChannelShifts[3] = {0, 5, 10};

// Bilinear mix of four opaque texels, channel by channel, weighted by the fraction bytes.
std::uint16_t smooth_color(const LineInput& in, const std::uint8_t (&t)[4], std::uint32_t fx,
                           std::uint32_t fy) {
  // The weights follow the order of t: this texel, its right neighbour, the one below, then the
  // diagonal. They sum to 65536, so the shift by 16 divides exactly by the total and a channel
  // cannot exceed 31.
  const std::uint32_t w[4] = {(kUnitWeight - fx) * (kUnitWeight - fy), fx * (kUnitWeight - fy),
                              (kUnitWeight - fx) * fy, fx * fy};
  std::uint16_t c[4];
  for (int k = 0; k < 4; ++k) c[k] = in.bg_color(t[k]);
  std::uint32_t out = 0;
  for (const unsigned shift : kChannelShifts) {
    // Starting at half of 65536 rounds to nearest: channels 10 and 21 at fx = 128, fy = 0 mix to
    // 15.5 and come out as 16. Only the three 5-bit channels are mixed, so bit 15 of the result is
    // clear.
    std::uint32_t sum = kWeightRound;
    for (int k = 0; k < 4; ++k) sum += ((c[k] >> shift) & kChannel) * w[k];
    out |= (sum >> kWeightShift) << shift;
  }
  return static_cast<std::uint16_t>(out);
}

}  // namespace

// Layer entry i shows native column i - span.left: the walk starts span.left columns early so
// the plane continues into the margins.
template <bool kSmooth, class Layers>
void draw_affine(const LineInput& in, std::uint32_t bg, ColumnSpan span, Layers& layers) {
  const std::uint16_t cnt = in.reg(video::bg_cnt(bg));
  AffinePlane plane;
  plane.side =
      static_cast<std::int32_t>(kAffineMinSide << ((cnt >> video::kBgcntSizeShift) & kAffineSizeMask));
  plane.screen_base = ((cnt >> video::kBgcntScreenBaseShift) & video::kBgcntScreenBaseMask) *
                      video::kScreenBlockBytes;
  plane.char_base =
      ((cnt >> video::kBgcntCharBaseShift) & video::kBgcntCharBaseMask) * video::kCharBlockBytes;
  plane.wrap = (cnt & video::kBgcntAffineWrap) != 0;
  plane.tiles_per_row = static_cast<std::uint32_t>(plane.side) / kTileSide;
  const std::int32_t key = bg_key(cnt & video::kBgcntPriorityMask, bg);
  const TargetFlags flags =
      target_flags(in.bldcnt, video::kBldcntFirstShift + bg, video::kBldcntSecondShift + bg);
  const auto enable_bit = static_cast<std::uint8_t>(video::kWinBg0 << bg);
  const AffineWalk walk = shifted(affine_walk(in, bg), span.left);

  for (std::uint32_t i = 0; i < span.count; ++i) {
    const std::uint8_t control = layers.control[i];
    if ((control & enable_bit) == 0) {
      continue;
    }
    const std::int32_t px = step(walk.x0, walk.pa, i);
    const std::int32_t py = step(walk.y0, walk.pc, i);
    // The arithmetic shift rounds down, so px = -1 gives texel -1, outside a plane that does not
    // wrap. Division would round towards zero and repeat texel 0 across the edge.
    const std::int32_t tx = px >> kFractionBits;
    const std::int32_t ty = py >> kFractionBits;
    const std::uint8_t index = plane.texel(in.vram, tx, ty);
    // Tested before smoothing, so a transparent pixel stays transparent and the outline of the
    // plane keeps its shape.
    if (index == 0) {
      continue;
    }
    std::uint16_t color = in.bg_color(index);
    if constexpr (kSmooth) {
      const std::uint8_t t[4] = {index, plane.texel(in.vram, tx + 1, ty),
                                 plane.texel(in.vram, tx, ty + 1),
                                 plane.texel(in.vram, tx + 1, ty + 1)};
      // Any transparent neighbour, including one past the edge of a plane without wrap, leaves the
      // plain texel colour. Otherwise the unseen colour of palette entry 0 would bleed into the
      // border.
      if (t[1] != 0 && t[2] != 0 && t[3] != 0) {
        // The low byte is the distance from the rounded-down texel for negative points too: px =
        // -64 lies in texel -1 with fraction 192.
        color = smooth_color(in, t, static_cast<std::uint32_t>(px) & kFractionMask,
                             static_cast<std::uint32_t>(py) & kFractionMask);
      }
    }
    offer(layers, i, LayerPixel{color, static_cast<std::uint8_t>(bg), flags.pick(control), key});
  }
}

template <class Layers>
void draw_bitmap(const LineInput& in, ColumnSpan span, Layers& layers) {
  struct Geometry {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t bytes_per_pixel;
    bool paged;
  };
  //                          width  height  bytes  second page
  constexpr Geometry kMode3{  240,   160,    2,     false};
  constexpr Geometry kMode4{  240,   160,    1,     true};
  constexpr Geometry kMode5{  160,   128,    2,     true};
  const std::uint32_t mode = in.mode();
  // Modes other than 3 and 4 take the mode 5 geometry, so the caller has to keep non-bitmap modes
  // out.
  const Geometry& g = mode == 3 ? kMode3 : mode == 4 ? kMode4 : kMode5;
  const std::uint32_t frame_base =
      g.paged && (in.dispcnt & video::kDispcntFrameSelect) ? video::kBitmapPageOffset : 0;

  const std::uint16_t cnt = in.reg(video::bg_cnt(kBitmapBg));
  const std::int32_t key = bg_key(cnt & video::kBgcntPriorityMask, kBitmapBg);
  const TargetFlags flags = target_flags(in.bldcnt, video::kBldcntFirstShift + kBitmapBg,
                                         video::kBldcntSecondShift + kBitmapBg);
  const auto enable_bit = static_cast<std::uint8_t>(video::kWinBg0 << kBitmapBg);
  const AffineWalk walk = shifted(affine_walk(in, kBitmapBg), span.left);

  // Unscaled and unrotated, with the whole row inside the bitmap (the usual case): the row's
  // texels are consecutive, so neither the walk nor the bounds are worked per pixel.
  const std::int32_t row_y = walk.y0 >> kFractionBits;
  const std::int32_t row_x = walk.x0 >> kFractionBits;
  const auto count = static_cast<std::int32_t>(span.count);
  // With these steps, entry i reads texel row_x + i whatever the fraction of x0. The sign tests
  // come before the address sum, which converts to unsigned. A span of 240 columns cannot pass in
  // mode 5, whose rows hold 160 texels, and takes the general walk below.
  if (walk.pa == kUnitStep && walk.pc == 0 && row_y >= 0 && row_y < g.height && row_x >= 0 &&
      row_x + count <= g.width &&
      frame_base + static_cast<std::uint32_t>(row_y * g.width + row_x + count) *
                       g.bytes_per_pixel <= video::kVramSize) {
    const std::uint8_t* const row =
        in.vram + frame_base + static_cast<std::uint32_t>(row_y * g.width + row_x) *
                                   g.bytes_per_pixel;
    // Key and layer are fixed for the line, so only the window's effects bit can change the rank.
    // Both ranks are prepared here and chosen per pixel.
    const std::uint32_t rank[2] = {layer_rank(key, layer_meta(kBitmapBg, flags.by_effects[0])),
                                   layer_rank(key, layer_meta(kBitmapBg, flags.by_effects[1]))};
    const bool paletted = g.bytes_per_pixel == 1;
    for (std::uint32_t i = 0; i < span.count; ++i) {
      const std::uint8_t control = layers.control[i];
      if ((control & enable_bit) == 0) {
        continue;
      }
      std::uint16_t color;
      if (paletted) {
        if (row[i] == 0) {
          continue;
        }
        color = in.bg_color(row[i]);
      } else {
        color = load16(row + 2 * i);  // direct colour: never transparent
      }
      layers.insert(i, rank[(control & video::kWinEffects) != 0], color);
    }
    return;
  }

  for (std::uint32_t i = 0; i < span.count; ++i) {
    const std::uint8_t control = layers.control[i];
    if ((control & enable_bit) == 0) {
      continue;
    }
    const std::int32_t tx = step(walk.x0, walk.pa, i) >> kFractionBits;
    const std::int32_t ty = step(walk.y0, walk.pc, i) >> kFractionBits;
    // Bitmaps do not wrap, and the wrap bit of the control register is not consulted. Points
    // outside leave the layers already there showing, as in margins beside an unscaled bitmap. The
    // test also keeps the index below from being negative.
    if (tx < 0 || ty < 0 || tx >= g.width || ty >= g.height) {
      continue;
    }
    const std::uint32_t address =
        frame_base + static_cast<std::uint32_t>(ty * g.width + tx) * g.bytes_per_pixel;
    // Compares the end of the pixel, so a two-byte colour must fit whole.
    if (address + g.bytes_per_pixel > video::kVramSize) {
      continue;
    }
    std::uint16_t color;
    if (g.bytes_per_pixel == 1) {
      const std::uint8_t index = in.vram[address];
      if (index == 0) {
        continue;
      }
      color = in.bg_color(index);
    } else {
      color = load16(in.vram + address);  // direct colour: never transparent
    }
    offer(layers, i,
          LayerPixel{color, static_cast<std::uint8_t>(kBitmapBg), flags.pick(control), key});
  }
}

void render_affine_bg(const LineInput& in, std::uint32_t bg, LineLayers& layers) {
  draw_affine<false>(in, bg, kNativeSpan, layers);
}

// The choice of smoothing is made once per line and compiled into the loop, so no pixel has to
// test it. The native line above uses the unsmoothed form.
void render_affine_bg_span(const LineInput& in, std::uint32_t bg, ColumnSpan span, bool smooth,
                           WideLayers& layers) {
  if (smooth) {
    draw_affine<true>(in, bg, span, layers);
  } else {
    draw_affine<false>(in, bg, span, layers);
  }
}

void render_bitmap_bg(const LineInput& in, LineLayers& layers) {
  draw_bitmap(in, kNativeSpan, layers);
}

void render_bitmap_bg_span(const LineInput& in, ColumnSpan span, WideLayers& layers) {
  draw_bitmap(in, span, layers);
}

}  // namespace gba::ppu_line
