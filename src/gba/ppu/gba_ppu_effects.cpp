// Colour special effects (alpha blending, brightness up and down) and the conversion of the
// composed line to RGB888. Green is worked as 6 bits, its low bit taken from bit 15 of the
// colour, so that blends and fades of green keep one more bit of precision.
#include <algorithm>
#include <bit>
#include <cstring>

#include "gba/ppu/gba_ppu_passes.h"
#include "gba/ppu/gba_simd_dispatch.h"

namespace gba::ppu_line {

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

constexpr std::uint32_t kLowBitsOfEachChannel = 0x070707;
// The output pass stores a pixel's R, G, B as the low three bytes of a word.
static_assert(std::endian::native == std::endian::little);

// The effect arithmetic on one channel. Green arrives as 6 bits (max 63), red and blue as 5.
// Signed 16-bit lanes: every intermediate fits (at most 63 * 16 * 2 + 8), and 16-bit multiplies
// and signed minimums vectorise on every x86-64.
using Lane = std::int16_t;
inline Lane blend(Lane t, Lane u, Lane eva, Lane evb, Lane max) {
  return std::min(max, static_cast<Lane>((t * eva + u * evb + kRoundUp) >> kCoeffShift));
}
inline Lane brighten(Lane c, Lane max, Lane evy) {
  return static_cast<Lane>(c + (((max - c) * evy + kRoundUp) >> kCoeffShift));
}
inline Lane darken(Lane c, Lane evy) {
  return static_cast<Lane>(c - ((c * evy + kRoundDown) >> kCoeffShift));
}

inline Lane red(Lane c) { return static_cast<Lane>(c & kChannelMask); }
inline Lane green6(Lane c) {
  const auto bits = static_cast<std::uint16_t>(c);
  return static_cast<Lane>((((bits >> kGreenShift) & kChannelMask) << 1) | ((bits >> kGreenLowBitShift) & 1u));
}
inline Lane blue(Lane c) { return static_cast<Lane>((c >> kBlueShift) & kChannelMask); }
inline Lane pack(Lane r, Lane g6, Lane b) {
  return static_cast<Lane>(r | ((g6 >> 1) << kGreenShift) | (b << kBlueShift));
}

using PixelBytes = std::uint8_t __attribute__((vector_size(16)));

// What the final pass does with a pixel.
constexpr std::uint32_t kShowTop = 0;
constexpr std::uint32_t kBlend = 1;
constexpr std::uint32_t kBrightness = 2;

std::uint32_t coefficient(std::uint16_t value) {
  return std::min<std::uint32_t>(value & video::kBlendCoeffMask, video::kBlendCoeffMax);
}


// Composes n (at most 240) pixels of the layer arrays into out_row. Inlined into both callers
// so that the native line keeps its constant trip count.
[[gnu::always_inline]] inline void compose_chunk(const LineInput& in,
                                                 const std::uint32_t* top_rank,
                                                 const std::uint16_t* top_color,
                                                 const std::uint32_t* under_rank,
                                                 const std::uint16_t* under_color,
                                                 std::uint32_t n, std::uint8_t* out_row) {
  const std::uint32_t mode = (in.bldcnt >> video::kBldcntModeShift) & video::kBldcntModeMask;
  const std::uint16_t bldalpha = in.reg(video::BLDALPHA);
  const std::uint32_t eva = coefficient(bldalpha);
  const std::uint32_t evb = coefficient(static_cast<std::uint16_t>(bldalpha >> video::kBldalphaEvbShift));
  const std::uint32_t evy = coefficient(in.reg(video::BLDY));
  const bool brightness = (mode == video::kBlendBrighten || mode == video::kBlendDarken) && evy != 0;
  const bool up = mode == video::kBlendBrighten;
  const bool alpha_mode = mode == video::kBlendAlpha;

  // Pass 1: the action per pixel, from the two frontmost offers. A first target blends over a
  // second target in alpha mode; a semi-transparent sprite does so in every mode. Brightness
  // takes the first targets that did not blend. Sprites are one layer, so a sprite is never
  // offered under another. Written as arithmetic on whole words so the loop vectorises.
  const std::uint32_t alpha_all = alpha_mode ? 1u : 0u;
  const std::uint32_t bright_all = !alpha_mode && brightness ? 1u : 0u;
  constexpr std::uint32_t kUnderNeeds = kValid | kSecondTarget;
  Lane top[kScreenWidth];
  std::uint32_t action[kScreenWidth];
  std::uint32_t blend_used = 0;
  std::uint32_t brightness_used = 0;
  // Without alpha mode, brightness or a semi-transparent sprite no pixel takes an effect.
  const bool no_effect = !alpha_mode && !brightness && !in.sprites_may_blend;
  if (!no_effect) {
    for (std::uint32_t x = 0; x < n; ++x) {
      const std::uint32_t t = top_rank[x] >> kMetaFlagsShift;
      const std::uint32_t u = under_rank[x] >> kMetaFlagsShift;
      const std::uint32_t first = t & kFirstTarget;
      const std::uint32_t semi = (t & kSemiTransparent) != 0 ? 1u : 0u;
      const std::uint32_t under_second = (u & kUnderNeeds) == kUnderNeeds ? 1u : 0u;
      const std::uint32_t do_blend = under_second & ((first & alpha_all) | semi);
      const std::uint32_t do_brightness = first & (1u ^ do_blend) & bright_all;
      action[x] = do_blend * kBlend + do_brightness * kBrightness;
      blend_used |= do_blend;
      brightness_used |= do_brightness;
    }
  }
  for (std::uint32_t x = 0; x < n; ++x) {
    top[x] = static_cast<Lane>(top_color[x]);
  }

  // Pass 2: each effect in use, over the whole line, kept only where it applies.
  if (blend_used != 0) {
    const auto a = static_cast<Lane>(eva);
    const auto b = static_cast<Lane>(evb);
    for (std::uint32_t x = 0; x < n; ++x) {
      const Lane t = top[x];
      const auto u = static_cast<Lane>(under_color[x]);
      const Lane blended = pack(blend(red(t), red(u), a, b, kMax5), blend(green6(t), green6(u), a, b, kMax6),
                                blend(blue(t), blue(u), a, b, kMax5));
      top[x] = action[x] == kBlend ? blended : t;
    }
  }
  if (brightness_used != 0) {
    const auto y = static_cast<Lane>(evy);
    for (std::uint32_t x = 0; x < n; ++x) {
      const Lane t = top[x];
      const Lane bright = up ? pack(brighten(red(t), kMax5, y), brighten(green6(t), kMax6, y),
                                    brighten(blue(t), kMax5, y))
                             : pack(darken(red(t), y), darken(green6(t), y), darken(blue(t), y));
      top[x] = action[x] == kBrightness ? bright : t;
    }
  }

  // Pass 3: BGR555 to RGB888, each 5-bit channel c becoming (c << 3) | (c >> 2). One 4-byte
  // store per pixel, the next pixel overwriting the spare byte; the last pixel stores 3.
  std::uint32_t rgb[kScreenWidth];
  for (std::uint32_t x = 0; x < n; ++x) {
    const std::uint32_t c = static_cast<std::uint16_t>(top[x]);
    const std::uint32_t spread =
        (c & kChannelMask) | (((c >> kGreenShift) & kChannelMask) << 8) |
        (((c >> kBlueShift) & kChannelMask) << 16);
    rgb[x] = (spread << 3) | ((spread >> 2) & kLowBitsOfEachChannel);
  }
  // Four pixels at a time where 16 bytes fit: one byte shuffle drops the spare bytes and the
  // 4 bytes past the 12 written are overwritten by the next store.
  constexpr PixelBytes kPackRgb = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15};
  constexpr std::uint32_t kGroup = 4;
  constexpr std::uint32_t kGroupReach = 6;  // pixels the 16-byte store of a group touches
  std::uint32_t x = 0;
  for (; x + kGroupReach <= n; x += kGroup) {
    PixelBytes group;
    std::memcpy(&group, &rgb[x], sizeof group);
    group = __builtin_shuffle(group, kPackRgb);
    std::memcpy(out_row + x * 3, &group, sizeof group);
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
