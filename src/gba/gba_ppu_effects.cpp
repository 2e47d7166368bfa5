// Colour special effects (alpha blending, brightness up and down) and the conversion of the
// composed line to RGB888. Green is worked as 6 bits, its low bit taken from bit 15 of the
// colour, so that blends and fades of green keep one more bit of precision.
#include <algorithm>
#include <array>

#include "gba/gba_ppu_line.h"

namespace gba::ppu_line {

namespace {

constexpr std::uint16_t kChannelMask = 0x1F;
constexpr unsigned kGreenShift = 5;
constexpr unsigned kBlueShift = 10;
constexpr unsigned kGreenLowBitShift = 15;
constexpr std::uint32_t kMax5 = 31;
constexpr std::uint32_t kMax6 = 63;
constexpr unsigned kCoeffShift = 4;      // coefficients are sixteenths
constexpr std::uint32_t kRoundUp = 8;    // rounding when blending and brightening
constexpr std::uint32_t kRoundDown = 7;  // darkening rounds with 7, not 8

// 5-bit channel to 8 bits, replicating the top bits into the low ones.
constexpr std::array<std::uint8_t, 32> kExpand5 = [] {
  std::array<std::uint8_t, 32> table{};
  for (std::uint32_t c = 0; c < table.size(); ++c) {
    table[c] = static_cast<std::uint8_t>((c << 3) | (c >> 2));
  }
  return table;
}();

// The effect arithmetic on one channel. Green arrives as 6 bits (max 63), red and blue as 5.
inline std::uint32_t blend(std::uint32_t t, std::uint32_t u, std::uint32_t eva, std::uint32_t evb,
                           std::uint32_t max) {
  return std::min(max, (t * eva + u * evb + kRoundUp) >> kCoeffShift);
}
inline std::uint32_t brighten(std::uint32_t c, std::uint32_t max, std::uint32_t evy) {
  return c + (((max - c) * evy + kRoundUp) >> kCoeffShift);
}
inline std::uint32_t darken(std::uint32_t c, std::uint32_t evy) {
  return c - ((c * evy + kRoundDown) >> kCoeffShift);
}

inline std::uint32_t red(std::uint32_t c) { return c & kChannelMask; }
inline std::uint32_t green6(std::uint32_t c) {
  return (((c >> kGreenShift) & kChannelMask) << 1) | ((c >> kGreenLowBitShift) & 1u);
}
inline std::uint32_t blue(std::uint32_t c) { return (c >> kBlueShift) & kChannelMask; }
inline std::uint32_t pack(std::uint32_t r, std::uint32_t g6, std::uint32_t b) {
  return r | ((g6 >> 1) << kGreenShift) | (b << kBlueShift);
}

// What the final pass does with a pixel.
constexpr std::uint32_t kShowTop = 0;
constexpr std::uint32_t kBlend = 1;
constexpr std::uint32_t kBrightness = 2;

std::uint32_t coefficient(std::uint16_t value) {
  return std::min<std::uint32_t>(value & video::kBlendCoeffMask, video::kBlendCoeffMax);
}

}  // namespace

void compose_output(const LineInput& in, const LineLayers& layers, std::uint8_t* out_row) {
  const std::uint32_t mode = (in.bldcnt >> video::kBldcntModeShift) & 0x3;
  const std::uint16_t bldalpha = in.reg(video::BLDALPHA);
  const std::uint32_t eva = coefficient(bldalpha);
  const std::uint32_t evb = coefficient(static_cast<std::uint16_t>(bldalpha >> video::kBldalphaEvbShift));
  const std::uint32_t evy = coefficient(in.reg(video::BLDY));
  const bool brightness = (mode == video::kBlendBrighten || mode == video::kBlendDarken) && evy != 0;
  const bool up = mode == video::kBlendBrighten;
  const bool alpha_mode = mode == video::kBlendAlpha;

  // Pass 1: the action per pixel, from the two frontmost offers.
  std::uint16_t top[kScreenWidth];
  std::uint16_t under[kScreenWidth];
  std::uint8_t action[kScreenWidth];
  bool any_effect = false;
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    const LayerPixel t = layers.top(x);
    const LayerPixel u = layers.under(x);
    top[x] = t.color();
    under[x] = u.color();
    const bool first = (t.flags() & kFirstTarget) != 0;
    const bool under_second = (u.flags() & (kValid | kSecondTarget)) == (kValid | kSecondTarget);
    const bool top_obj = t.layer() == kLayerObj;
    const bool under_obj = u.layer() == kLayerObj;
    // Alpha mode blends unless both layers are sprites. In the other modes only a
    // semi-transparent sprite (the one sprite kind that is a first target) blends, over a
    // second-target background; brightness takes the rest of the first targets.
    const bool do_blend = first && under_second &&
                          (alpha_mode ? !(top_obj && under_obj) : (top_obj && !under_obj));
    const bool do_brightness = first && !do_blend && !alpha_mode && brightness;
    const std::uint32_t a = do_blend ? kBlend : do_brightness ? kBrightness : kShowTop;
    action[x] = static_cast<std::uint8_t>(a);
    any_effect |= a != kShowTop;
  }

  // Pass 2: effects on the pixels that take one.
  if (any_effect) {
    for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
      const std::uint32_t t = top[x];
      const std::uint32_t u = under[x];
      std::uint32_t result = t;
      if (action[x] == kBlend) {
        result = pack(blend(red(t), red(u), eva, evb, kMax5), blend(green6(t), green6(u), eva, evb, kMax6),
                      blend(blue(t), blue(u), eva, evb, kMax5));
      } else if (action[x] == kBrightness) {
        result = up ? pack(brighten(red(t), kMax5, evy), brighten(green6(t), kMax6, evy),
                           brighten(blue(t), kMax5, evy))
                    : pack(darken(red(t), evy), darken(green6(t), evy), darken(blue(t), evy));
      }
      top[x] = static_cast<std::uint16_t>(result);
    }
  }

  // Pass 3: BGR555 to RGB888.
  for (std::uint32_t x = 0; x < kScreenWidth; ++x) {
    const std::uint32_t c = top[x];
    std::uint8_t* p = out_row + x * 3;
    p[0] = kExpand5[c & kChannelMask];
    p[1] = kExpand5[(c >> kGreenShift) & kChannelMask];
    p[2] = kExpand5[(c >> kBlueShift) & kChannelMask];
  }
}

}  // namespace gba::ppu_line
