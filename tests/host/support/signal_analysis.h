// Measurements of recorded audio, computed independently of the code under test: the silent
// lead-in, the tone's frequency by a fine Goertzel scan, THD+N from a least-squares sine fit,
// RMS and the largest step between neighbouring samples. Files are raw signed 16-bit mono, as
// SDL's disk driver writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro::testing {

std::vector<std::int16_t> read_s16_file(const std::string& path);

// Index of the first sample whose magnitude exceeds threshold; the size when there is none.
std::size_t leading_silence(const std::vector<std::int16_t>& x, int threshold);

// The frequency between low_hz and high_hz where the Hann-windowed spectrum of x[first, first
// + count) peaks, found by a coarse Goertzel scan refined to a millihertz.
double tone_frequency(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                      double low_hz, double high_hz);

struct SineFit {
  double amplitude = 0;  // of the fitted sine
  double thd_n_db = 0;   // residual power over the sine's power, in dB
  double signal_power = 0;    // sums of squares over the range
  double residual_power = 0;
};
// Least-squares fit of a sine at freq_hz plus an offset to x[first, first + count).
SineFit fit_sine(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                 double freq_hz);

// THD+N with the fundamental tracked: each block of block_len samples gets its own best sine
// (frequency refined within +-search_hz of freq_hz), and the residuals of all blocks are summed
// against the sines' power. Slow frequency changes between blocks, such as a servo's rate steps,
// are followed rather than counted as distortion.
double tracked_thd_n_db(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count, double rate,
                        std::size_t block_len, double freq_hz, double search_hz);

double rms(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count);

// The largest |x[i + 1] - x[i]| inside the range.
int largest_step(const std::vector<std::int16_t>& x, std::size_t first, std::size_t count);

// A sine of the given peak at freq_hz, sample n of the stream at rate, rounded to int16.
std::int16_t sine_sample(std::uint64_t n, double rate, double freq_hz, double peak);

// One recording of a steady tone as a window run leaves it through the disk driver: the silent
// lead-in, then the steady part (from 4,096 samples past the lead-in, which clears the fade-in, to
// 4,096 before the end) measured for frequency and RMS.
struct ToneRecording {
  std::vector<std::int16_t> samples;
  std::size_t lead_in = 0;   // samples before the first whose magnitude exceeds the threshold
  double lead_in_ms = 0;
  bool all_zero = true;
  bool has_steady_part = false;  // at least half a second of it
  double frequency = 0;          // Hz, searched between low_hz and high_hz
  double rms = 0;
};
ToneRecording analyse_tone_recording(const std::string& path, double rate, double low_hz, double high_hz,
                                     int silence_threshold = 8);

}  // namespace gbavantro::testing
