/*
 * Turns a 5-bit colour into 8-bit output along one of two paths. The "classic" path mixes fourth
 * powers of the channels through a fixed matrix and returns early. The other path applies a gamma,
 * carries the light through XYZ from the screen's primaries to sRGB's, then clips, lifts black and
 * encodes. Both conversion matrices are scaled to the same white point, so equal channels stay
 * neutral.
 */
#include "host/support/reference_screen.h"

#include <algorithm>
#include <cmath>

namespace gbavantro::testing {
namespace {

using V3 = std::array<double, 3>;
using M3 = std::array<V3, 3>;

// Scaled to Y = 1, so y must not be zero.
V3 xyz_of(double x, double y) { return {x / y, 1.0, (1 - x - y) / y}; }

double det(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
         m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
}

// Cramer's rule, column by column.
M3 inverse(const M3& m) {
  M3 out{};
  const double d = det(m);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) {
      // Putting unit vector col in place of m's column row gives entry (row, col) of the inverse;
      // m's determinant must not be zero.
      M3 minor = m;
      for (int k = 0; k < 3; ++k) minor[k][row] = k == col ? 1.0 : 0.0;
      out[row][col] = det(minor) / d;
    }
  }
  return out;
}

V3 apply(const M3& m, const V3& v) {
  V3 o{};
  for (int r = 0; r < 3; ++r) o[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return o;
}

M3 to_xyz(const std::array<double, 6>& rgb_xy) {
  const V3 r = xyz_of(rgb_xy[0], rgb_xy[1]);
  const V3 g = xyz_of(rgb_xy[2], rgb_xy[3]);
  const V3 b = xyz_of(rgb_xy[4], rgb_xy[5]);
  const M3 p = {V3{r[0], g[0], b[0]}, V3{r[1], g[1], b[1]}, V3{r[2], g[2], b[2]}};
  // Chromaticities leave each primary's strength open. Solving for the strengths that make (1, 1,
  // 1) land on the white point fixes them.
  const V3 s = apply(inverse(p), xyz_of(0.3127, 0.329));
  M3 out = p;
  for (auto& row : out) {
    for (int k = 0; k < 3; ++k) row[k] *= s[k];
  }
  return out;
}

std::uint8_t byte_of(double v) { return v < 0 ? 0 : static_cast<std::uint8_t>(static_cast<int>(std::min(1.0, v) * 255 + 0.5)); }

}  // namespace

std::array<std::uint8_t, 3> reference_screen(const std::string& kind, int r, int g, int b) {
  const V3 c = {r / 31.0, g / 31.0, b / 31.0};
  std::array<std::uint8_t, 3> out{};
  if (kind == "classic") {
    V3 l{};
    for (int k = 0; k < 3; ++k) l[k] = std::pow(c[k], 4.0);
    const M3 mix = {V3{255, 50, 0}, V3{10, 230, 30}, V3{50, 10, 220}};
    const V3 m = apply(mix, l);
    // The rows of mix do not sum to 255. Full white gives red 305 / 255, which after the power and
    // the 255 / 280 scale becomes 252.
    for (int k = 0; k < 3; ++k) out[k] = byte_of(std::pow(m[k] / 255, 1 / 2.2) * (255.0 / 280.0));
    return out;
  }
  const std::array<double, 6> reflective = {0.4925, 0.31, 0.315, 0.4825, 0.1625, 0.1925};
  const std::array<double, 6> backlit = {0.6191, 0.3454, 0.3269, 0.6003, 0.1436, 0.0893};
  const std::array<double, 6> srgb = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  double gamma = 2.2;
  double bright = 0.935;
  double black = 0.002;
  if (kind == "unlit") {
    // This comes to 3.32, against 2.44 for "frontlit" and 2.2 otherwise.
    gamma = 2.2 + 1.6 * 0.7;
    bright = 0.91;
    black = 0.055;
  } else if (kind == "frontlit") {
    gamma = 2.2 + 1.6 * 0.15;
    bright = 0.91;
    black = 0.03;
  }
  const M3 screen = to_xyz(kind == "backlit" ? backlit : reflective);
  const M3 target_inverse = inverse(to_xyz(srgb));
  V3 l{};
  for (int k = 0; k < 3; ++k) l[k] = std::min(1.0, std::pow(c[k], gamma) * bright);
  const V3 o = apply(target_inverse, apply(screen, l));
  for (int k = 0; k < 3; ++k) {
    // Clipping comes first, so black maps to exactly the black level and 1 stays 1. With 0.002,
    // black leaves the linear part of the curve as byte 7.
    const double v = std::clamp(o[k], 0.0, 1.0) * (1 - black) + black;
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    out[k] = byte_of(e);
  }
  return out;
}

}  // namespace gbavantro::testing
