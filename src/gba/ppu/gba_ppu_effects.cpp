// Colour special effects (alpha blending, brightness up and down) and the conversion of the
// composed line to RGB888. Green is worked as 6 bits, its low bit taken from bit 15 of the
// colour, so that blends and fades of green keep one more bit of precision.
#include <algorithm>
#include <bit>
#include <cstring>

#include "gba/ppu/gba_ppu_passes.h"
#include "gba/ppu/gba_simd_dispatch.h"

namespace gba::ppu_line {

// The vector helpers below take and return 32-byte vectors. The passes that use them are built
// once for AVX2 and once without, and the two pass such vectors differently (in a register, or
// in memory), so a helper that stayed a real call would be called with the wrong convention from
// one of them: that is what an unoptimised build does with a plain `inline`. So every helper
// that takes or returns such a vector is forced inline, in every build type, and no such vector
// ever crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr std::uint16_t kChannelMask = 0x1F;
constexpr unsigned kGreenShift = 5;
constexpr unsigned kBlueShift = 10;
constexpr unsigned kGreenLowBitShift = 15;
constexpr std::int16_t kMax5 = 31;
constexpr std::int16_t kMax6 = 63;
constexpr unsigned kCoeffShift = 4;      // coefficients are sixteenths
constexpr std::int16_t kRoundUp = 8;    // rounding when blending and brightening
constexpr std::int16_t kRoundDown = 7;  // darkening rounds with 7, not 8

// The output pass stores a pixel's R, G, B as the low three bytes of a word.
static_assert(std::endian::native == std::endian::little);

// The effect arithmetic works on kGroup pixels at once in signed 16-bit lanes: every
// intermediate fits (at most 63 * 16 * 2 + 8), and 16-bit multiplies and signed minimums
// vectorise on every x86-64. Green arrives as 6 bits (max 63), red and blue as 5.
constexpr std::uint32_t kGroup = 16;
using Lanes = std::int16_t __attribute__((vector_size(2 * kGroup)));
using HalfPixels = std::uint32_t __attribute__((vector_size(2 * kGroup)));

[[gnu::always_inline]] inline Lanes splat(std::int32_t v) {
  return Lanes{} + static_cast<std::int16_t>(v);
}
[[gnu::always_inline]] inline Lanes min_lanes(Lanes a, Lanes b) { return a < b ? a : b; }
[[gnu::always_inline]] inline Lanes blend(Lanes t, Lanes u, Lanes eva, Lanes evb, Lanes max) {
  return min_lanes(max, (t * eva + u * evb + kRoundUp) >> kCoeffShift);
}
[[gnu::always_inline]] inline Lanes brighten(Lanes c, Lanes max, Lanes evy) {
  return c + (((max - c) * evy + kRoundUp) >> kCoeffShift);
}
[[gnu::always_inline]] inline Lanes darken(Lanes c, Lanes evy) {
  return c - ((c * evy + kRoundDown) >> kCoeffShift);
}

// Whether any lane of a mask is set: groups where no pixel blends or brightens skip that work.
[[gnu::always_inline]] inline bool any_lane(Lanes mask) {
  using Quads = std::uint64_t __attribute__((vector_size(2 * kGroup)));
  const auto q = reinterpret_cast<Quads>(mask);
  return ((q[0] | q[1]) | (q[2] | q[3])) != 0;
}

[[gnu::always_inline]] inline Lanes red(Lanes c) { return c & kChannelMask; }
[[gnu::always_inline]] inline Lanes green6(Lanes c) {
  return (((c >> kGreenShift) & kChannelMask) << 1) | ((c >> kGreenLowBitShift) & 1);
}
[[gnu::always_inline]] inline Lanes blue(Lanes c) { return (c >> kBlueShift) & kChannelMask; }
[[gnu::always_inline]] inline Lanes pack(Lanes r, Lanes g6, Lanes b) {
  return r | ((g6 >> 1) << kGreenShift) | (b << kBlueShift);
}

using PixelBytes = std::uint8_t __attribute__((vector_size(16)));

std::uint32_t coefficient(std::uint16_t value) {
  return std::min<std::uint32_t>(value & video::kBlendCoeffMask, video::kBlendCoeffMax);
}

// The line's effect registers, decoded once.
struct LineEffects {
  Lanes eva;
  Lanes evb;
  Lanes evy;
  Lanes alpha_all;   // all ones in alpha mode
  Lanes bright_all;  // all ones where brightness applies to first targets (not in alpha mode)
  bool up;
  bool any_effect;  // alpha mode, brightness, or a semi-transparent sprite on the line
  bool may_brighten;
};

// Decoded once per line and never a vector in registers: a record this large is returned in
// memory by both builds of the passes, so this may stay a call.
LineEffects line_effects(const LineInput& in) {
  const std::uint32_t mode = (in.bldcnt >> video::kBldcntModeShift) & video::kBldcntModeMask;
  const std::uint16_t bldalpha = in.reg(video::BLDALPHA);
  const std::uint32_t evy = coefficient(in.reg(video::BLDY));
  const bool brightness =
      (mode == video::kBlendBrighten || mode == video::kBlendDarken) && evy != 0;
  const bool alpha_mode = mode == video::kBlendAlpha;
  const bool bright = !alpha_mode && brightness;
  return LineEffects{
      splat(static_cast<std::int32_t>(coefficient(bldalpha))),
      splat(static_cast<std::int32_t>(
          coefficient(static_cast<std::uint16_t>(bldalpha >> video::kBldalphaEvbShift)))),
      splat(static_cast<std::int32_t>(evy)),
      splat(alpha_mode ? -1 : 0),
      splat(bright ? -1 : 0),
      mode == video::kBlendBrighten,
      alpha_mode || bright || in.sprites_may_blend,
      bright};
}

// The flags byte of kGroup ranks, in both bytes of one 16-bit lane each (the tests below mask
// the bits they read, so the copy in the high byte does no harm).
[[gnu::always_inline]] inline Lanes rank_flags(const std::uint32_t* rank) {
  using RankBytes = std::uint8_t __attribute__((vector_size(4 * kGroup / 2)));
  static_assert(kMetaFlagsShift == 8, "the flags are byte 1 of each rank");
  RankBytes low;
  RankBytes high;
  std::memcpy(&low, rank, sizeof low);
  std::memcpy(&high, rank + kGroup / 2, sizeof high);
  return reinterpret_cast<Lanes>(__builtin_shufflevector(
      low, high, 1, 1, 5, 5, 9, 9, 13, 13, 17, 17, 21, 21, 25, 25, 29, 29, 33, 33, 37, 37, 41, 41,
      45, 45, 49, 49, 53, 53, 57, 57, 61, 61));
}

// BGR555 to RGB888, each 5-bit channel c becoming (c << 3) | (c >> 2), worked in 16-bit lanes:
// the red and green bytes paired in one lane, blue in another, then interleaved into words
// (R, G, B in the low three bytes). The interleave works within each half of the vector, so
// words holds pixels 0-3 and 8-11 and words_high pixels 4-7 and 12-15.
using Words = std::uint16_t __attribute__((vector_size(2 * kGroup)));
struct RgbWords {
  HalfPixels low;   // pixels 0-3, then 8-11
  HalfPixels high;  // pixels 4-7, then 12-15
};
[[gnu::always_inline]] inline Words expand5(Words c) { return (c << 3) | (c >> 2); }
[[gnu::always_inline]] inline RgbWords to_rgb(Lanes colors) {
  const auto c = reinterpret_cast<Words>(colors);
  const Words r = expand5(c & kChannelMask);
  const Words g = expand5((c >> kGreenShift) & kChannelMask);
  const Words b = expand5((c >> kBlueShift) & kChannelMask);
  const Words rg = r | (g << 8);
  const Words low = __builtin_shufflevector(rg, b, 0, 16, 1, 17, 2, 18, 3, 19, 8, 24, 9, 25, 10,
                                            26, 11, 27);
  const Words high = __builtin_shufflevector(rg, b, 4, 20, 5, 21, 6, 22, 7, 23, 12, 28, 13, 29,
                                             14, 30, 15, 31);
  return RgbWords{reinterpret_cast<HalfPixels>(low), reinterpret_cast<HalfPixels>(high)};
}

// Four RGB words to 12 bytes of the row: one byte shuffle drops the spare bytes, and the 4
// bytes stored past the 12 belong to the next pixels, which are written after.
using FourPixels = std::uint32_t __attribute__((vector_size(16)));
constexpr PixelBytes kPackRgb = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15};
[[gnu::always_inline]] inline void pack_four(FourPixels words, std::uint8_t* out) {
  const PixelBytes bytes = __builtin_shuffle(reinterpret_cast<PixelBytes>(words), kPackRgb);
  std::memcpy(out, &bytes, sizeof bytes);
}

// kGroup pixels of the layer arrays: the effects, then RGB888 words into rgb. A first target
// blends over a second target in alpha mode; a semi-transparent sprite does so in every mode.
// Brightness takes the first targets that did not blend. Sprites are one layer, so a sprite is
// never offered under another. Every select is a whole-vector blend; the only branches skip
// the blend or the brightness of a group where no pixel takes it.
[[gnu::always_inline]] inline void compose_group(const LineEffects& e,
                                                 const std::uint32_t* top_rank,
                                                 const std::uint16_t* top_color,
                                                 const std::uint32_t* under_rank,
                                                 const std::uint16_t* under_color,
                                                 std::uint32_t* rgb, std::uint8_t* out) {
  Lanes top;
  std::memcpy(&top, top_color, sizeof top);
  if (e.any_effect) {
    constexpr std::int16_t kUnderNeeds = kValid | kSecondTarget;
    const Lanes t = rank_flags(top_rank);
    const Lanes u = rank_flags(under_rank);
    const Lanes first = (t & kFirstTarget) != 0;
    const Lanes semi = (t & kSemiTransparent) != 0;
    const Lanes under_second = (u & kUnderNeeds) == kUnderNeeds;
    const Lanes do_blend = under_second & ((first & e.alpha_all) | semi);
    if (any_lane(do_blend)) {
      Lanes under;
      std::memcpy(&under, under_color, sizeof under);
      const Lanes blended = pack(blend(red(top), red(under), e.eva, e.evb, splat(kMax5)),
                                 blend(green6(top), green6(under), e.eva, e.evb, splat(kMax6)),
                                 blend(blue(top), blue(under), e.eva, e.evb, splat(kMax5)));
      top = do_blend != 0 ? blended : top;
    }
    const Lanes do_brightness = first & ~do_blend & e.bright_all;
    if (e.may_brighten && any_lane(do_brightness)) {
      const Lanes bright =
          e.up ? pack(brighten(red(top), splat(kMax5), e.evy),
                      brighten(green6(top), splat(kMax6), e.evy),
                      brighten(blue(top), splat(kMax5), e.evy))
               : pack(darken(red(top), e.evy), darken(green6(top), e.evy),
                      darken(blue(top), e.evy));
      top = do_brightness != 0 ? bright : top;
    }
  }
  const RgbWords words = to_rgb(top);
  const FourPixels p0 = __builtin_shufflevector(words.low, words.low, 0, 1, 2, 3);
  const FourPixels p4 = __builtin_shufflevector(words.high, words.high, 0, 1, 2, 3);
  const FourPixels p8 = __builtin_shufflevector(words.low, words.low, 4, 5, 6, 7);
  const FourPixels p12 = __builtin_shufflevector(words.high, words.high, 4, 5, 6, 7);
  if (out == nullptr) {
    std::memcpy(rgb, &p0, sizeof p0);
    std::memcpy(rgb + 4, &p4, sizeof p4);
    std::memcpy(rgb + 8, &p8, sizeof p8);
    std::memcpy(rgb + 12, &p12, sizeof p12);
    return;
  }
  // Straight to the row, four pixels per 16-byte store (see pack_four).
  pack_four(p0, out);
  pack_four(p4, out + 12);
  pack_four(p8, out + 24);
  pack_four(p12, out + 36);
}

// Composes n (at most 240) pixels of the layer arrays into out_row. Inlined into both callers
// so that the native line keeps its constant trip count.
[[gnu::always_inline]] inline void compose_chunk(const LineInput& in,
                                                 const std::uint32_t* top_rank,
                                                 const std::uint16_t* top_color,
                                                 const std::uint32_t* under_rank,
                                                 const std::uint16_t* under_color,
                                                 std::uint32_t n, std::uint8_t* out_row) {
  const LineEffects e = line_effects(in);
  // One spare group: a last partial group is worked whole from padded copies.
  std::uint32_t rgb[kScreenWidth + kGroup];
  // Groups whose last store, 4 bytes past their pixels, stays inside the row go straight to
  // it; the rest go through rgb and the careful stores below.
  constexpr std::uint32_t kStoreSpill = 2;  // pixels the last store's spare bytes reach into
  std::uint32_t x = 0;
  for (; x + kGroup + kStoreSpill <= n; x += kGroup) {
    compose_group(e, top_rank + x, top_color + x, under_rank + x, under_color + x, nullptr,
                  out_row + x * 3);
  }
  const std::uint32_t written = x;
  for (; x + kGroup <= n; x += kGroup) {
    compose_group(e, top_rank + x, top_color + x, under_rank + x, under_color + x, rgb + x,
                  nullptr);
  }
  if (x < n) {
    std::uint32_t pad_top_rank[kGroup] = {};
    std::uint16_t pad_top_color[kGroup] = {};
    std::uint32_t pad_under_rank[kGroup] = {};
    std::uint16_t pad_under_color[kGroup] = {};
    const std::uint32_t rest = n - x;
    std::memcpy(pad_top_rank, top_rank + x, rest * sizeof *top_rank);
    std::memcpy(pad_top_color, top_color + x, rest * sizeof *top_color);
    std::memcpy(pad_under_rank, under_rank + x, rest * sizeof *under_rank);
    std::memcpy(pad_under_color, under_color + x, rest * sizeof *under_color);
    compose_group(e, pad_top_rank, pad_top_color, pad_under_rank, pad_under_color, rgb + x,
                  nullptr);
  }

  // Four pixels at a time where 16 bytes fit, then one at a time.
  constexpr std::uint32_t kFour = 4;
  constexpr std::uint32_t kFourReach = 6;  // pixels the 16-byte store of four touches
  x = written;
  for (; x + kFourReach <= n; x += kFour) {
    FourPixels words;
    std::memcpy(&words, &rgb[x], sizeof words);
    pack_four(words, out_row + x * 3);
  }
  for (; x + 1 < n; ++x) {
    std::memcpy(out_row + x * 3, &rgb[x], sizeof rgb[x]);
  }
  const std::uint32_t last = rgb[n - 1];
  std::uint8_t* p = out_row + (n - 1) * 3;
  p[0] = static_cast<std::uint8_t>(last);
  p[1] = static_cast<std::uint8_t>(last >> 8);
  p[2] = static_cast<std::uint8_t>(last >> 16);
}

}  // namespace

// The effect and conversion passes are lane-parallel: wider vector units, where the host has
// them, take twice the pixels per instruction.
GBA_SIMD_CLONES
void compose_output(const LineInput& in, const LineLayers& layers, std::uint8_t* out_row) {
  compose_chunk(in, layers.top_rank, layers.top_color, layers.under_rank, layers.under_color,
                kScreenWidth, out_row);
}

GBA_SIMD_CLONES
void compose_pixels(const LineInput& in, const std::uint32_t* top_rank,
                    const std::uint16_t* top_color, const std::uint32_t* under_rank,
                    const std::uint16_t* under_color, std::uint32_t count,
                    std::uint8_t* out_row) {
  for (std::uint32_t first = 0; first < count; first += kScreenWidth) {
    const std::uint32_t n = std::min(kScreenWidth, count - first);
    compose_chunk(in, top_rank + first, top_color + first, under_rank + first,
                  under_color + first, n, out_row + first * 3);
  }
}

}  // namespace gba::ppu_line
