/*
 * Computes a screen's look once in floating point and then applies it by lookup. The ColorLut
 * constructor chooses the path: raw leaves the table null, classic uses fixed mixing, and the
 * other kinds pass a ScreenModel to fill_colorimetric, which gets its gamut matrix from rgb_to_xyz
 * and mat_inverse. map_rgb888 then only reads the table. Both fill functions and map_rgb888 must
 * agree on the index packing, red in the low five bits and blue in the high five.
 */
#include "host/window/color_lut.h"

#include <algorithm>
#include <cmath>

namespace gbavantro::runtime {
namespace {

// All four sets of primaries share this white, so the screen-to-target matrix maps equal red,
// green and blue to equal values and greys stay neutral.
constexpr double kWhiteX = 0.3127;  // D65
constexpr double kWhiteY = 0.329;
constexpr Primaries kSrgb{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kWhiteX, kWhiteY};
constexpr Primaries kDisplayP3{0.68, 0.32, 0.265, 0.69, 0.15, 0.06, kWhiteX, kWhiteY};
constexpr Primaries kReflective{0.4925, 0.31, 0.315, 0.4825, 0.1625, 0.1925, kWhiteX, kWhiteY};
constexpr Primaries kBacklit{0.6191, 0.3454, 0.3269, 0.6003, 0.1436, 0.0893, kWhiteX, kWhiteY};

constexpr std::uint32_t kChannelMax = 31;
constexpr std::uint32_t kChannelBits = 5;

// Parameters of one simulated panel; brightness scales linear light before the gamut matrix, and
// black_level lifts the result after it.
struct ScreenModel {
  const Primaries* primaries;
  double gamma_base;     // gamma = base + per_strength * s
  double per_strength;   // 0: strength ignored
  double default_strength;
  double brightness;
  double black_level;
};

//                                     primaries    base  /s   s0    bright  black
constexpr ScreenModel kUnlitModel{&kReflective, 2.2, 1.6, 0.7, 0.91, 0.055};
constexpr ScreenModel kFrontlitModel{&kReflective, 2.2, 1.6, 0.15, 0.91, 0.03};
constexpr ScreenModel kBacklitModel{&kBacklit, 2.2, 0.0, 0.0, 0.935, 0.002};

// Classic: fixed channel mixing (weights per 255) between a 4.0 input and 1/2.2 output gamma.
constexpr double kClassicInGamma = 4.0;
constexpr double kClassicOutGamma = 1.0 / 2.2;
// Row k holds the input weights of output channel k. The rows sum to 305, 270 and 280, so white
// exceeds 1 before the brightness factor pulls it back; full white ends as 252, 238, 242.
constexpr double kClassicMix[3][3] = {{255, 50, 0}, {10, 230, 30}, {50, 10, 220}};
constexpr double kClassicBrightness = 255.0 / 280.0;

constexpr double kSrgbLinearEdge = 0.0031308;

std::uint8_t to_byte(double v) {
  if (v < 0) return 0;
  return static_cast<std::uint8_t>(static_cast<int>(std::min(1.0, v) * 255.0 + 0.5));
}

double srgb_encode(double v) { return v <= kSrgbLinearEdge ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// out must be a different array from a and b, because its cells are written while the inputs are
// still being read.
void mat_mul(const Mat3 a, const Mat3 b, Mat3 out) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  }
}

void fill_colorimetric(std::uint8_t* table, const ScreenModel& model, const ColorSettings& settings) {
  Mat3 screen;
  Mat3 target;
  Mat3 target_inverse;
  Mat3 m;
  rgb_to_xyz(*model.primaries, screen);
  rgb_to_xyz(settings.target == 1 ? kDisplayP3 : kSrgb, target);
  mat_inverse(target, target_inverse);
  // Read right to left: linear screen RGB goes to XYZ, then from XYZ to linear RGB of the target
  // gamut.
  mat_mul(target_inverse, screen, m);
  // Zero is a real setting, giving the base gamma; only a negative strength selects the default,
  // and anything above 1 counts as 1.
  const double s = settings.strength < 0 ? model.default_strength : std::min(settings.strength, 1.0);
  const double gamma = model.gamma_base + model.per_strength * s;
  for (std::uint32_t j = 0; j < kColorLutEntries; ++j) {
    // Blue needs no mask because j stays below 32768. For example, j = 1000 unpacks to red 8,
    // green 31, blue 0.
    const std::uint32_t c[3] = {j & kChannelMax, (j >> kChannelBits) & kChannelMax, j >> (2 * kChannelBits)};
    double l[3];
    for (int k = 0; k < 3; ++k) l[k] = std::min(1.0, std::pow(c[k] / 31.0, gamma) * model.brightness);
    for (int k = 0; k < 3; ++k) {
      const double o = m[k][0] * l[0] + m[k][1] * l[1] + m[k][2] * l[2];
      // Colours outside the target gamut are clipped first, then 0..1 is squeezed into
      // black_level..1. With the unlit model's 0.055, guest black therefore comes out as byte 66,
      // not 0.
      const double v = std::clamp(o, 0.0, 1.0) * (1.0 - model.black_level) + model.black_level;
      table[j * 3 + k] = to_byte(srgb_encode(v));
    }
  }
}

// Takes no settings: strength and target have no effect on the classic look.
void fill_classic(std::uint8_t* table) {
  for (std::uint32_t j = 0; j < kColorLutEntries; ++j) {
    const std::uint32_t c[3] = {j & kChannelMax, (j >> kChannelBits) & kChannelMax, j >> (2 * kChannelBits)};
    double l[3];
    for (int k = 0; k < 3; ++k) l[k] = std::pow(c[k] / 31.0, kClassicInGamma);
    for (int k = 0; k < 3; ++k) {
      const double mixed = (kClassicMix[k][0] * l[0] + kClassicMix[k][1] * l[1] + kClassicMix[k][2] * l[2]) / 255.0;
      table[j * 3 + k] = to_byte(std::pow(mixed, kClassicOutGamma) * kClassicBrightness);
    }
  }
}

}  // namespace

bool screen_kind_from_name(std::string_view name, ScreenKind& kind) {
  static constexpr std::pair<std::string_view, ScreenKind> kNames[] = {
      {"raw", ScreenKind::kRaw},         {"unlit", ScreenKind::kUnlit},     {"frontlit", ScreenKind::kFrontlit},
      {"backlit", ScreenKind::kBacklit}, {"classic", ScreenKind::kClassic},
  };
  for (const auto& [text, value] : kNames) {
    if (name == text) {
      kind = value;
      return true;
    }
  }
  return false;
}

// Builds a column per primary from its chromaticity at Y = 1, then solves for the scales that make
// the columns add up to the white point, so RGB (1, 1, 1) lands on white. Every y must be nonzero.
void rgb_to_xyz(const Primaries& p, Mat3 out) {
  const auto column = [](double x, double y, double* v) {
    v[0] = x / y;
    v[1] = 1.0;
    v[2] = (1.0 - x - y) / y;
  };
  double r[3], g[3], b[3], w[3];
  column(p.rx, p.ry, r);
  column(p.gx, p.gy, g);
  column(p.bx, p.by, b);
  column(p.wx, p.wy, w);
  Mat3 pm = {{r[0], g[0], b[0]}, {r[1], g[1], b[1]}, {r[2], g[2], b[2]}};
  Mat3 inv;
  mat_inverse(pm, inv);
  double s[3];
  for (int k = 0; k < 3; ++k) s[k] = inv[k][0] * w[0] + inv[k][1] * w[1] + inv[k][2] * w[2];
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) out[row][col] = pm[row][col] * s[col];
  }
}

// Adjugate divided by the determinant. The matrix must be invertible, which for primaries means
// they do not lie on one line, and out must not be m itself.
void mat_inverse(const Mat3 m, Mat3 out) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

ColorLut::ColorLut(const ColorSettings& settings) {
  const ScreenModel* model = nullptr;
  switch (settings.kind) {
    // Returning before the allocation keeps table_ null, which is what identity() tests.
    case ScreenKind::kRaw: return;
    case ScreenKind::kUnlit: model = &kUnlitModel; break;
    case ScreenKind::kFrontlit: model = &kFrontlitModel; break;
    case ScreenKind::kBacklit: model = &kBacklitModel; break;
    // Leaves model null, which selects fill_classic below.
    case ScreenKind::kClassic: break;
  }
  table_ = std::make_unique<std::uint8_t[]>(kColorLutBytes);
  if (model == nullptr) {
    fill_classic(table_.get());
  } else {
    fill_colorimetric(table_.get(), *model, settings);
  }
}

void ColorLut::map_rgb888(const std::uint8_t* src, std::uint8_t* dst, int width, int height) const {
  // The size check also keeps a negative dimension from turning into a huge count in the unsigned
  // conversion below.
  if (identity() || width <= 0 || height <= 0) return;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
    // Drops the low three bits of each byte and packs the rest: 255, 128, 8 become 31, 16, 1 and
    // index 31 + 512 + 1024 = 1567.
    const std::uint32_t index = (src[0] >> 3) | (std::uint32_t{src[1]} >> 3) << kChannelBits |
                                (std::uint32_t{src[2]} >> 3) << (2 * kChannelBits);
    const std::uint8_t* out = table_.get() + std::size_t{index} * 3;
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
  }
}

}  // namespace gbavantro::runtime
