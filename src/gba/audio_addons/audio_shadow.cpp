/*
 * Turns four sample streams into a running decision about trust. judge passes every sample to
 * push, which smooths the magnitudes, keeps one value in 64 and, once 1,024 points are stored,
 * reduces them to a correlation and a level ratio. classify maps that pair to an outcome, and
 * agree, take_calibration_sample or disagree then updates the counters. Trust is gained by enough
 * agreements and lost through repeated mismatches or a call to pause; a loss raises the number of
 * agreements needed next time, up to a cap.
 */
#include "gba/audio_addons/audio_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <utility>

namespace gba {

namespace {

// One-pole smoothing of each input's magnitude: a time constant of about 133 samples, short
// enough to follow notes, long enough to hide the waveform itself.
constexpr float kEnvelopeRate = 0.0075f;

// Below this mean hardware level the game is too quiet to judge.
constexpr double kQuietLevel = 0.002;
constexpr double kFlatVariance = 1e-10;
constexpr double kDegenerateSquares = 1e-12;

// Lag search: the shadow's window may start up to 56 points (3,584 samples) before the
// hardware's, in steps of 2 points. The shadow reads the driver's channel records at the frame
// hook, before the driver's own buffers reach the FIFOs, so it runs ahead, never behind.
constexpr std::size_t kMaxLag = 56;
constexpr std::size_t kLagStep = 2;
constexpr std::size_t kWindow = kSelfCheckPoints - kMaxLag;  // 968 points

// Verdict table thresholds.
constexpr float kCalibratingCorrelation = 0.7f;
constexpr float kAgreeCorrelation = 0.5f;
constexpr float kCloseLow = 0.85f;
constexpr float kCloseHigh = 1.15f;
constexpr float kAcceptLow = 0.55f;
constexpr float kAcceptHigh = 1.6f;
constexpr float kCalibrateLow = 0.2f;
constexpr float kCalibrateHigh = 5.0f;
constexpr std::uint32_t kCalibrationLastSample = 5;  // samples 0..5 may be collected
constexpr std::size_t kCalibrationSet = 3;
constexpr float kCalibrationSpread = 0.1f;
constexpr float kGainMin = 0.25f;
constexpr float kGainMax = 4.0f;
constexpr std::int32_t kMismatchesToPause = 2;  // a streak above this withdraws trust
constexpr std::uint32_t kMaxRequired = 16;

double mean(const std::vector<float>& v, std::size_t first, std::size_t count) {
  double sum = 0.0;
  for (std::size_t i = first; i < first + count; ++i) sum += static_cast<double>(v[i]);
  return sum / static_cast<double>(count);
}

// Pearson correlation of x[x0 .. x0+n) and y[y0 .. y0+n); false when either is flat.
bool pearson(const std::vector<float>& x, std::size_t x0, const std::vector<float>& y,
             std::size_t y0, std::size_t n, double& r) {
  const double mx = mean(x, x0, n);
  const double my = mean(y, y0, n);
  double sxx = 0.0;
  double syy = 0.0;
  double sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = static_cast<double>(x[x0 + i]) - mx;
    const double dy = static_cast<double>(y[y0 + i]) - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  if (sxx <= kDegenerateSquares || syy <= kDegenerateSquares) return false;
  r = sxy / std::sqrt(sxx * syy);
  return true;
}

double variance_sum(const std::vector<float>& v, double m) {
  double sum = 0.0;
  for (const float x : v) {
    const double dx = static_cast<double>(x) - m;
    sum += dx * dx;
  }
  return sum;
}

}  // namespace

ShadowSelfCheck::ShadowSelfCheck() {
  // Reserved once: the vectors are emptied after every comparison and refilled in place.
  for (auto* v : {&points_a, &points_b, &points_c, &points_d}) v->reserve(kSelfCheckPoints);
}

void ShadowSelfCheck::clear_points() {
  points_a.clear();
  points_b.clear();
  points_c.clear();
  points_d.clear();
}

bool ShadowSelfCheck::push(float a, float b, float c, float d, float& correlation,
                           float& level_ratio) {
  const float inputs[4] = {a, b, c, d};
  for (std::size_t k = 0; k < envelope.size(); ++k) {
    // Each input moves the envelope 0.75 % of the way to the new magnitude: from 0, a steady 1.0
    // gives 0.0075, then about 0.0149. The envelopes carry on from one comparison to the next;
    // clear_points empties only the points.
    envelope[k] += (std::fabs(inputs[k]) - envelope[k]) * kEnvelopeRate;
  }
  if (++decimation < kSelfCheckDecimation) return false;
  decimation = 0;
  points_a.push_back(envelope[0]);
  points_b.push_back(envelope[1]);
  points_c.push_back(envelope[2]);
  points_d.push_back(envelope[3]);
  if (points_a.size() < kSelfCheckPoints) return false;

  const double m_a = mean(points_a, 0, kSelfCheckPoints);
  const double m_b = mean(points_b, 0, kSelfCheckPoints);
  const double m_c = mean(points_c, 0, kSelfCheckPoints);
  const double m_d = mean(points_d, 0, kSelfCheckPoints);
  const double hardware_level = (m_a + m_b) / 2.0;
  // A quiet window is thrown away without a verdict, which also keeps a near-zero level out of the
  // division for level_ratio.
  if (hardware_level < kQuietLevel) {
    clear_points();
    return false;
  }

  const double hardware_variance =
      (variance_sum(points_a, m_a) + variance_sum(points_b, m_b)) / kSelfCheckPoints;
  double best = 0.0;
  // Flat hardware envelopes have no shape to correlate, so the correlation counts as perfect and
  // the level ratio alone decides.
  if (hardware_variance <= kFlatVariance) {
    best = 1.0;
  } else {
    bool any = false;
    // The hardware window stays at points 56 to 1,023 while the shadow window slides back from the
    // same start. With back = 10, hardware point 56 meets shadow point 46, 640 samples earlier.
    for (std::size_t back = 0; back <= kMaxLag; back += kLagStep) {
      const std::size_t lag = kMaxLag - back;
      double r1 = 0.0;
      double r2 = 0.0;
      const bool v1 = pearson(points_a, kMaxLag, points_c, lag, kWindow, r1);
      const bool v2 = pearson(points_b, kMaxLag, points_d, lag, kWindow, r2);
      if (!v1 && !v2) continue;
      const double value = (v1 && v2) ? (r1 + r2) / 2.0 : (v1 ? r1 : r2);
      // The any flag lets the first usable value in even when it is negative, and the strict
      // comparison keeps the smaller lead on a tie. If no lag is usable, best stays 0.
      if (!any || value > best) best = value;
      any = true;
    }
  }
  correlation = static_cast<float>(best);
  level_ratio = static_cast<float>(((m_c + m_d) / 2.0) / hardware_level);
  clear_points();
  return true;
}

ShadowVerifier::Outcome ShadowVerifier::classify(float corr, float ratio) const {
  if (!calibrated && corr >= kCalibratingCorrelation) {
    const bool collecting = calibration_count <= kCalibrationLastSample;
    if (ratio >= kCloseLow && ratio <= kCloseHigh) return Outcome::kAgree;
    // The order of these tests matters, because the calibration ranges overlap the accepting ones.
    // A ratio of 1.3 is a calibration sample while collecting and an agreement afterwards; 0.4 is
    // a calibration sample while collecting and a disagreement afterwards.
    if (ratio > kCloseHigh && ratio <= kCalibrateHigh && collecting) return Outcome::kCalibrate;
    if (ratio > kCloseHigh && ratio <= kAcceptHigh) return Outcome::kAgree;
    if (ratio > kAcceptHigh) return Outcome::kDisagree;
    if (ratio >= kCalibrateLow && ratio < kCloseLow && collecting) return Outcome::kCalibrate;
    if (ratio >= kAcceptLow && ratio < kCloseLow) return Outcome::kAgree;
    if (ratio < kAcceptLow) return Outcome::kDisagree;
  }
  // Reached once calibrated, or before that with a correlation under 0.7. A level outside the
  // range disagrees whatever the correlation, so the low-correlation outcome implies that the
  // level was acceptable.
  if (ratio >= kAcceptLow && ratio <= kAcceptHigh) {
    return corr >= kAgreeCorrelation ? Outcome::kAgree : Outcome::kDisagreeLowCorrelation;
  }
  return Outcome::kDisagree;
}

int ShadowVerifier::judge(float a, float b, float c, float d) {
  float corr = 0.0f;
  float ratio = 0.0f;
  if (!push(a, b, c, d, corr, ratio)) return kNoVerdict;
  last_correlation = corr;
  last_ratio = ratio;
  switch (classify(corr, ratio)) {
    case Outcome::kAgree:
      agree();
      return kAgree;
    case Outcome::kCalibrate:
      take_calibration_sample(ratio);
      return kNoVerdict;
    case Outcome::kDisagree:
      disagree(corr, ratio, false);
      return kDisagree;
    case Outcome::kDisagreeLowCorrelation:
      disagree(corr, ratio, true);
      return kDisagree;
  }
  return kNoVerdict;
}

void ShadowVerifier::agree() {
  if (trusted) {
    // One agreement cancels one mismatch: mismatch, mismatch, agree, mismatch leaves the streak at
    // 2 and trust intact.
    if (mismatch_streak > 0) --mismatch_streak;
  } else if (++agreements >= required) {
    trusted = true;
    mismatch_streak = 0;
  }
  low_correlation = false;
}

void ShadowVerifier::take_calibration_sample(float ratio) {
  calibration[calibration_count % kCalibrationSet] = ratio;
  ++calibration_count;
  if (calibration_count < kCalibrationSet) return;
  const float m = (calibration[0] + calibration[1] + calibration[2]) / 3.0f;
  for (const float value : calibration) {
    // Written as a negated less-than so that a NaN also fails. After an unsteady set, the next
    // sample replaces the oldest and the three are tested again.
    if (!(std::fabs(value / m - 1.0f) < kCalibrationSpread)) return;
  }
  // The ratio is shadow over hardware, so dividing by it corrects the level: 0.50, 0.52 and 0.48
  // average 0.5 and double the gain.
  gain = std::clamp(gain / m, kGainMin, kGainMax);
  calibrated = true;
  mismatch_streak = 0;
}

void ShadowVerifier::disagree(float corr, float ratio, bool low) {
  if (!trusted) {
    agreements = 0;
  } else if (++mismatch_streak > kMismatchesToPause) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or "
                  "unsupported feature)",
                  static_cast<double>(corr), static_cast<double>(ratio));
    pause(text);
  }
  low_correlation = low;
}

void ShadowVerifier::pause(std::string reason) {
  withdraw_trust();
  message = std::move(reason);
}

void ShadowVerifier::withdraw_trust() {
  // Starting from 1, successive withdrawals ask for 2, 4, 8 and then 16 agreements. gain and
  // calibrated are left alone, so the level correction outlives the loss of trust.
  required = std::min(2 * required, kMaxRequired);
  trusted = false;
  agreements = 0;
  mismatch_streak = 0;
  ++pauses;
}

}  // namespace gba
