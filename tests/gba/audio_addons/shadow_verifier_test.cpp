// The shadow verifier on synthetic loudness programmes: one comparison per 65,536 inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gba/audio_addons/audio_shadow.h"

namespace gba {
namespace {

constexpr std::size_t kSecond = 65536;  // inputs per comparison
constexpr std::size_t kMargin = 20000;  // room to read a programme ahead or behind

// A piecewise-constant loudness programme like a melody: a new level every 700 to 2,700
// samples, drawn from a fixed generator so every run sees the same signal.
std::vector<float> programme(std::uint32_t seed, std::size_t seconds) {
  std::vector<float> out;
  out.reserve(seconds * kSecond + 2 * kMargin);
  std::uint32_t state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  while (out.size() < seconds * kSecond + 2 * kMargin) {
    const float level = 0.05f + static_cast<float>(next() % 1000) / 2000.0f;
    const std::size_t run = 700 + next() % 2000;
    out.insert(out.end(), run, level);
  }
  return out;
}

// Feeds the verifier one second of a programme pair; the shadow reads the programmes `offset`
// samples from the hardware's position (positive: ahead) and is scaled by `scale`. Returns the
// verdict that completed the second.
struct Rig {
  ShadowVerifier verifier;
  std::vector<float> a = programme(1, 40);
  std::vector<float> b = programme(2, 40);
  std::size_t t = kMargin;

  int second(long offset = 0, float scale = 1.0f, bool silent_hardware = false) {
    int verdict = 0;
    for (std::size_t i = 0; i < kSecond; ++i, ++t) {
      const std::size_t s = static_cast<std::size_t>(static_cast<long>(t) + offset);
      const float ha = silent_hardware ? 0.0f : a[t];
      const float hb = silent_hardware ? 0.0f : b[t];
      const int v = verifier.judge(ha, hb, a[s] * scale, b[s] * scale);
      if (v != 0) {
        EXPECT_EQ(i, kSecond - 1) << "verdicts come only as a second completes";
        verdict = v;
      }
    }
    return verdict;
  }
};

TEST(ShadowVerifier, SilentGameNeverJudges) {
  Rig rig;
  for (int s = 0; s < 3; ++s) EXPECT_EQ(rig.second(0, 1.0f, true), 0);
  EXPECT_FALSE(rig.verifier.trusted);
  EXPECT_EQ(rig.verifier.agreements, 0u);
}

TEST(ShadowVerifier, FirstAgreementGivesTrust) {
  Rig rig;
  EXPECT_EQ(rig.second(), ShadowVerifier::kAgree);
  EXPECT_TRUE(rig.verifier.trusted);
  EXPECT_NEAR(rig.verifier.last_correlation, 1.0f, 1e-3f);
  EXPECT_NEAR(rig.verifier.last_ratio, 1.0f, 1e-3f);
  EXPECT_EQ(rig.verifier.points_a.size(), 0u) << "points are emptied after a comparison";
  EXPECT_GE(rig.verifier.points_a.capacity(), kSelfCheckPoints) << "and reused";
}

TEST(ShadowVerifier, LagSearchCoversAShadowRunningAheadOnly) {
  struct Case {
    long offset;
    bool correlates;
  };
  for (const Case& c : {Case{2000, true}, Case{3500, true}, Case{10000, false}, Case{-2000, false}}) {
    Rig rig;
    rig.second(c.offset);
    if (c.correlates) {
      EXPECT_GT(rig.verifier.last_correlation, 0.9f) << "ahead by " << c.offset;
      EXPECT_TRUE(rig.verifier.trusted);
    } else {
      EXPECT_LT(rig.verifier.last_correlation, 0.7f) << "offset " << c.offset;
      EXPECT_FALSE(rig.verifier.trusted);
    }
  }
}

TEST(ShadowVerifier, LevelMismatchCalibratesTheGainOnce) {
  Rig rig;
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(rig.second(0, 1.3f), 0) << "calibration samples give no verdict";
  }
  EXPECT_TRUE(rig.verifier.calibrated);
  EXPECT_NEAR(rig.verifier.gain, 1.0f / 1.3f, 0.01f);
  EXPECT_FALSE(rig.verifier.trusted);
  // The shadow now applies the gain to its voices, which brings it level with the hardware.
  EXPECT_EQ(rig.second(0, 1.3f * rig.verifier.gain), ShadowVerifier::kAgree);
  EXPECT_TRUE(rig.verifier.trusted);
}

TEST(ShadowVerifier, InconsistentLevelsDoNotCalibrate) {
  Rig rig;
  for (const float scale : {1.3f, 1.3f, 1.8f, 1.8f, 1.3f, 1.3f}) {
    EXPECT_EQ(rig.second(0, scale), 0) << scale;
  }
  EXPECT_FALSE(rig.verifier.calibrated);
  EXPECT_EQ(rig.verifier.calibration_count, 6u);
  EXPECT_EQ(rig.second(0, 1.3f), ShadowVerifier::kAgree) << "collection is over: 1.3 is close enough";
  EXPECT_EQ(rig.verifier.gain, 1.0f);
}

TEST(ShadowVerifier, WithdrawsTrustAfterThreeMismatchesAndBacksOff) {
  Rig rig;
  ASSERT_EQ(rig.second(), ShadowVerifier::kAgree);
  ASSERT_TRUE(rig.verifier.trusted);
  // A silent shadow: flat, at level 0, a plain disagreement.
  EXPECT_EQ(rig.second(0, 0.0f), ShadowVerifier::kDisagree);
  EXPECT_EQ(rig.second(0, 0.0f), ShadowVerifier::kDisagree);
  EXPECT_TRUE(rig.verifier.trusted);
  EXPECT_TRUE(rig.verifier.message.empty());
  EXPECT_EQ(rig.second(0, 0.0f), ShadowVerifier::kDisagree);
  EXPECT_FALSE(rig.verifier.trusted);
  EXPECT_EQ(rig.verifier.pauses, 1u);
  EXPECT_EQ(rig.verifier.required, 2u);
  EXPECT_EQ(rig.verifier.message,
            "shadow/canon correlation 0.00, level ratio 0.00 (driver variant or unsupported "
            "feature)");
  EXPECT_FALSE(rig.verifier.low_correlation);

  EXPECT_EQ(rig.second(), ShadowVerifier::kAgree);
  EXPECT_FALSE(rig.verifier.trusted) << "after a pause one agreement is not enough";
  EXPECT_EQ(rig.second(0, 0.0f), ShadowVerifier::kDisagree);
  EXPECT_EQ(rig.verifier.agreements, 0u) << "a disagreement restarts the count";
  rig.second();
  EXPECT_EQ(rig.second(), ShadowVerifier::kAgree);
  EXPECT_TRUE(rig.verifier.trusted);
}

TEST(ShadowVerifier, AlternatingVerdictsNeverPause) {
  Rig rig;
  ASSERT_EQ(rig.second(), ShadowVerifier::kAgree);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rig.second(0, 0.0f), ShadowVerifier::kDisagree);
    EXPECT_EQ(rig.second(), ShadowVerifier::kAgree);
  }
  EXPECT_TRUE(rig.verifier.trusted);
  EXPECT_EQ(rig.verifier.pauses, 0u);
}

TEST(ShadowVerifier, RightLevelWrongShapeIsLowCorrelation) {
  Rig rig;
  rig.second(-2000);  // same levels, a shape from the past
  EXPECT_TRUE(rig.verifier.low_correlation);
  EXPECT_NEAR(rig.verifier.last_ratio, 1.0f, 0.2f);
  rig.second();
  EXPECT_FALSE(rig.verifier.low_correlation);
}

TEST(ShadowVerifier, PausesDoubleTheAgreementsNeededUpToSixteen) {
  ShadowVerifier verifier;
  const std::uint32_t expected[] = {2, 4, 8, 16, 16};
  for (const std::uint32_t required : expected) {
    verifier.pause("manual");
    EXPECT_EQ(verifier.required, required);
  }
  EXPECT_EQ(verifier.pauses, 5u);
  EXPECT_EQ(verifier.message, "manual");
  EXPECT_FALSE(verifier.trusted);
}

}  // namespace
}  // namespace gba
