// The shadow mixer's self-check: compares the loudness envelopes of the two hardware
// direct-sound channels with those of the shadow's driver-like ("held") mix over one-second
// windows, and turns the comparisons into a trust decision. The shadow may replace the hardware
// output only while `trusted` holds; `gain` is the level correction it applies to every voice.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gba {

// Envelopes are sampled every 64 inputs; 1,024 points make one comparison (one second of output
// at 65,536 samples per second).
inline constexpr std::uint32_t kSelfCheckDecimation = 64;
inline constexpr std::size_t kSelfCheckPoints = 1024;

class ShadowSelfCheck {
 public:
  ShadowSelfCheck();

  // Feeds one sample of each signal (hardware A, hardware B, shadow right, shadow left; each
  // nominally -1..1). True when a comparison has just completed: `correlation` is the best
  // envelope correlation over the lag search, `level_ratio` the shadow's mean level over the
  // hardware's.
  bool push(float a, float b, float c, float d, float& correlation, float& level_ratio);

  std::array<float, 4> envelope{};
  std::vector<float> points_a;
  std::vector<float> points_b;
  std::vector<float> points_c;
  std::vector<float> points_d;
  std::uint32_t decimation = 0;

 private:
  void clear_points();
};

class ShadowVerifier : public ShadowSelfCheck {
 public:
  enum Verdict : int { kNoVerdict = 0, kAgree = 1, kDisagree = 2 };

  // Pushes one sample and classifies a completed comparison (see Verdict).
  int judge(float a, float b, float c, float d);

  // Withdraws trust and leaves `reason` as the pending message.
  void pause(std::string reason);

  std::int32_t mismatch_streak = 0;
  float gain = 1.0f;
  bool calibrated = false;
  std::array<float, 3> calibration{};
  std::uint32_t calibration_count = 0;
  bool trusted = false;
  std::uint32_t required = 1;
  std::uint32_t agreements = 0;
  std::uint64_t pauses = 0;
  std::string message;
  float last_correlation = 0.0f;
  float last_ratio = 0.0f;
  bool low_correlation = false;

 private:
  enum class Outcome : std::uint8_t { kAgree, kCalibrate, kDisagree, kDisagreeLowCorrelation };

  Outcome classify(float correlation, float ratio) const;
  void agree();
  void take_calibration_sample(float ratio);
  void disagree(float correlation, float ratio, bool low);
  void withdraw_trust();
};

}  // namespace gba
