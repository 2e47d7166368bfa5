// LCD colour correction: a screen model turned once into a table of 32,768 RGB888 outputs, one
// per 15-bit guest colour, so that correcting a frame costs one table read per pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace gbavantro::runtime {

enum class ScreenKind : std::uint8_t { kRaw = 0, kUnlit = 1, kFrontlit = 2, kBacklit = 3, kClassic = 4 };

struct ColorSettings {
  ScreenKind kind = ScreenKind::kRaw;
  double strength = -1.0;  // negative: the kind's own default
  std::int32_t target = 0; // 1: Display P3 gamut; anything else: sRGB
};

inline constexpr std::size_t kColorLutEntries = 32768;  // every 15-bit colour
inline constexpr std::size_t kColorLutBytes = kColorLutEntries * 3;

// Exact, case-sensitive: "raw", "unlit", "frontlit", "backlit", "classic". False leaves kind.
bool screen_kind_from_name(std::string_view name, ScreenKind& kind);

struct Primaries {
  double rx, ry, gx, gy, bx, by, wx, wy;
};
using Mat3 = double[3][3];

void rgb_to_xyz(const Primaries& p, Mat3 out);
void mat_inverse(const Mat3 m, Mat3 out);

class ColorLut {
 public:
  explicit ColorLut(const ColorSettings& settings);

  bool identity() const { return table_ == nullptr; }
  // Entry for colour c = r | g << 5 | b << 10: output red, green, blue.
  const std::uint8_t* entry(std::uint32_t c) const { return table_.get() + std::size_t{c} * 3; }

  // Packed RGB888 in (guest colours widened, top five bits significant) to corrected RGB888
  // out. Nothing for the identity table or an empty picture. src and dst must not overlap.
  void map_rgb888(const std::uint8_t* src, std::uint8_t* dst, int width, int height) const;

 private:
  std::unique_ptr<std::uint8_t[]> table_;
};

}  // namespace gbavantro::runtime
