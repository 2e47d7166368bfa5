/*
 * Measures 16-bit mono recordings and generates the sine samples to compare them with. Frequency
 * comes from scanning spectral power over ever finer steps, and distortion from what remains after
 * a least-squares sine is subtracted. The recording analysis ties these together: it loads a file,
 * finds where sound begins, trims a margin at both ends and measures the rest. Ranges are given as
 * a first index and a count and are not checked against the vector, so callers must keep them
 * inside it.
 */
#include "host/support/signal_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

namespace gbavantro::testing {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The range multiplied by a Hann window.
std::vector<double> hann_windowed(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count) {
  std::vector<double> w(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Dividing by count, not count - 1, makes the window periodic: it starts at zero and would
    // reach zero again one sample past the range.
    const double hann = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(count));
    w[i] = hann * x[first + i];
  }
  return w;
}

// |X(f)|^2 by the Goertzel recurrence, at any real frequency.
double goertzel_power(const std::vector<double>& w, double rate, double freq) {
  // The frequency enters through this cosine alone, so it need not fall on a whole bin.
  const double coeff = 2.0 * std::cos(kTwoPi * freq / rate);
  double s1 = 0.0;
  double s2 = 0.0;
  for (const double v : w) {
    const double s0 = v + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The last two states are enough for the squared magnitude, with no complex arithmetic. It is
  // not normalised, so values compare only between scans of the same window.
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

double scan(const std::vector<double>& w, double rate, double low, double high, double step) {
  double best_f = low;
  // Below any real power, so the first probe is always taken; on equal powers the lower frequency
  // stays.
  double best_p = -1.0;
  for (double f = low; f <= high; f += step) {
    const double p = goertzel_power(w, rate, f);
    if (p > best_p) {
      best_p = p;
      best_f = f;
    }
  }
  return best_f;
}

}  // namespace

std::vector<std::int16_t> read_s16_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An odd last byte is dropped.
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto lo = static_cast<std::uint8_t>(bytes[2 * i]);
    const auto hi = static_cast<std::uint8_t>(bytes[2 * i + 1]);
    // Low byte first whatever the host's order: bytes 34 12 (hex) give 0x1234, and FF FF gives -1.
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  return samples;
}

std::size_t leading_silence(const std::vector<std::int16_t>& x, int threshold) {
  for (std::size_t i = 0; i < x.size(); ++i) {
    // As an int, -32768 has a magnitude; in 16 bits it would not.
    if (std::abs(static_cast<int>(x[i])) > threshold) return i;
  }
  return x.size();
}

double tone_frequency(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                      double low_hz, double high_hz) {
  // The Hann main lobe is four bins wide, so a step of half a bin cannot miss the peak. The
  // coarse pass runs on a short stretch (wide bins, few steps), the refinement on all of it.
  constexpr std::size_t kCoarseLength = 8192;
  // count must be above zero, since the bin widths divide by it. At 48,000 Hz, 8,192 samples give
  // bins of 5.86 Hz and a coarse step of 2.93 Hz.
  const std::size_t short_count = std::min(count, kCoarseLength);
  const double short_bin = rate / static_cast<double>(short_count);
  double f = scan(hann_windowed(x, first, short_count), rate, low_hz, high_hz, short_bin / 2.0);
  const std::vector<double> all = hann_windowed(x, first, count);
  const double bin = rate / static_cast<double>(count);
  f = scan(all, rate, f - short_bin, f + short_bin, bin / 2.0);
  // Each pass reaches as far to either side as the previous step, so the true peak stays inside.
  // With bins of 0.5 Hz the steps are 0.025 and 0.0025 Hz.
  for (double step = bin / 20.0; step > 0.0005; step /= 10.0) f = scan(all, rate, f - 10.0 * step, f + 10.0 * step, step);
  return f;
}

SineFit fit_sine(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                 double freq_hz) {
  // Normal equations of x ~ a cos + b sin + c, solved by Cramer's rule.
  double m[3][3] = {};
  double v[3] = {};
  const double w = kTwoPi * freq_hz / rate;
  for (std::size_t i = 0; i < count; ++i) {
    // The constant column takes up a DC offset, which would otherwise be counted as distortion.
    const double basis[3] = {std::cos(w * static_cast<double>(i)), std::sin(w * static_cast<double>(i)), 1.0};
    for (int r = 0; r < 3; ++r) {
      v[r] += basis[r] * x[first + i];
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
    }
  }
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int r = 0; r < 3; ++r) {
      // Column k gives way to the right-hand side, which yields coefficient k.
      for (int c = 0; c < 3; ++c) mk[r][c] = c == k ? v[r] : m[r][c];
    }
    coef[k] = det(mk) / d;
  }
  double signal = 0.0;
  double residual = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // The offset is left out of the sine's power but removed from the residual below.
    const double s = coef[0] * std::cos(w * static_cast<double>(i)) + coef[1] * std::sin(w * static_cast<double>(i));
    const double e = x[first + i] - s - coef[2];
    signal += s * s;
    residual += e * e;
  }
  SineFit fit;
  // a cos + b sin peaks at the root of a² + b²: 3 and 4 give 5.
  fit.amplitude = std::hypot(coef[0], coef[1]);
  fit.signal_power = signal;
  fit.residual_power = residual;
  // A residual of one ten-thousandth of the sine's power reads -40 dB.
  fit.thd_n_db = 10.0 * std::log10(residual / signal);
  return fit;
}

double tracked_thd_n_db(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                        std::size_t block_len, double freq_hz, double search_hz) {
  double signal = 0.0;
  double residual = 0.0;
  // Whole blocks only: 10,000 samples in blocks of 4,096 give two, and the last 1,808 are left
  // out. block_len must be above zero for the loop to advance.
  for (std::size_t at = first; at + block_len <= first + count; at += block_len) {
    // The residual is unimodal in the frequency within the main lobe: a ternary search.
    double lo = freq_hz - search_hz;
    double hi = freq_hz + search_hz;
    for (int i = 0; i < 32; ++i) {  // (2/3)^32 of the range: well below a millihertz
      const double a = lo + (hi - lo) / 3.0;
      const double b = hi - (hi - lo) / 3.0;
      // The third beyond the worse probe cannot hold the minimum, so it is cut off.
      if (fit_sine(x, at, block_len, rate, a).residual_power < fit_sine(x, at, block_len, rate, b).residual_power) {
        hi = b;
      } else {
        lo = a;
      }
    }
    const SineFit fit = fit_sine(x, at, block_len, rate, (lo + hi) / 2.0);
    // Powers are summed before the ratio is taken, so a quiet block does not weigh as much as a
    // loud one, as it would in a mean of decibels.
    signal += fit.signal_power;
    residual += fit.residual_power;
  }
  return 10.0 * std::log10(residual / signal);
}

double rms(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(x[first + i]) * x[first + i];
  return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

int largest_step(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count) {
  int largest = 0;
  // Starts at the second sample, so the step into the range is not counted; fewer than two samples
  // give 0.
  for (std::size_t i = first + 1; i < first + count; ++i) {
    largest = std::max(largest, std::abs(static_cast<int>(x[i]) - static_cast<int>(x[i - 1])));
  }
  return largest;
}

std::int16_t sine_sample(std::uint64_t n, double rate, double freq_hz, double peak) {
  // Whole cycles are dropped before the sine, so long streams keep their phase precision.
  const double cycles = std::fmod(static_cast<double>(n) * freq_hz / rate, 1.0);
  // The peak must not exceed 32,767, or the rounded value would not fit.
  return static_cast<std::int16_t>(std::lround(peak * std::sin(kTwoPi * cycles)));
}

ToneRecording analyse_tone_recording(const std::string& path, double rate, double low_hz, double high_hz,
                                     int silence_threshold) {
  constexpr std::size_t kMargin = 4096;
  ToneRecording r;
  r.samples = read_s16_file(path);
  // An empty or unreadable file also counts as all zero.
  r.all_zero = leading_silence(r.samples, 0) == r.samples.size();
  r.lead_in = leading_silence(r.samples, silence_threshold);
  r.lead_in_ms = static_cast<double>(r.lead_in) * 1000.0 / rate;
  const std::size_t first = r.lead_in + kMargin;
  // At 48,000 Hz this asks for 32,192 samples after the lead-in: two margins and 24,000 to
  // measure. A silent recording has its lead-in at the end and fails here, leaving frequency and
  // RMS at 0.
  r.has_steady_part = first + kMargin + static_cast<std::size_t>(rate / 2) <= r.samples.size();
  if (!r.has_steady_part) return r;
  const std::size_t count = r.samples.size() - first - kMargin;
  r.frequency = tone_frequency(r.samples, first, count, rate, low_hz, high_hz);
  r.rms = rms(r.samples, first, count);
  return r;
}

}  // namespace gbavantro::testing
