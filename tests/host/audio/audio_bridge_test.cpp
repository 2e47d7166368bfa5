// The audio bridge on small, exact cases: refused configurations, ring sizing, the silent wait
// and the fade-in, overflow, the servo on every pull and its deadband, and where a starved pull
// loops or holds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/audio/audio_bridge.h"
#include "host/support/bridge_configs.h"

namespace gbavantro::testing {
namespace {

constexpr double kGameRate = 65536.0;
constexpr double kSlewPerPull = 0.75 / 100.0 * 0.012;  // 0.00009

struct Bridge {
  pcmq_bridge b{};
  explicit Bridge(const pcmq_config& c) { EXPECT_EQ(pcmq_init(&b, &c), PCMQ_OK); }
  ~Bridge() { pcmq_free(&b); }
  void push_constant(int frames, std::int16_t value) {
    std::vector<std::int16_t> block(static_cast<std::size_t>(frames), value);
    pcmq_push(&b, block.data(), frames);
  }
  std::vector<std::int16_t> pull(int frames) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
    EXPECT_EQ(pcmq_pull(&b, out.data(), frames), frames);
    return out;
  }
  pcmq_stats stats() const {
    pcmq_stats s{};
    pcmq_get_stats(&b, &s);
    return s;
  }
};

TEST(AudioBridgeInit, RefusesBadConfigurationsInTheirOrder) {
  struct Case {
    const char* what;
    int channels, taps, phases;
    double in_rate, out_rate;
    int code;
  };
  const Case cases[] = {
      {"taps 31", 1, 31, 512, kGameRate, 48000, PCMQ_ERR_TAPS},
      {"taps 2", 1, 2, 512, kGameRate, 48000, PCMQ_ERR_TAPS},
      {"phases 15", 1, 32, 15, kGameRate, 48000, PCMQ_ERR_PHASES},
      {"channels 3", 3, 32, 512, kGameRate, 48000, PCMQ_ERR_CHANNELS},
      {"channels 0", 0, 32, 512, kGameRate, 48000, PCMQ_ERR_CHANNELS},
      {"out_rate 0", 1, 32, 512, kGameRate, 0, PCMQ_ERR_RATE},
      {"in_rate negative", 1, 32, 512, -1, 48000, PCMQ_ERR_RATE},
      {"channels before taps", 3, 31, 512, kGameRate, 48000, PCMQ_ERR_CHANNELS},
      {"taps before phases", 1, 31, 15, kGameRate, 48000, PCMQ_ERR_TAPS},
      {"phases before rates", 1, 32, 15, kGameRate, 0, PCMQ_ERR_PHASES},
      {"smallest valid", 2, 4, 16, 1, 1, PCMQ_OK},
  };
  for (const Case& c : cases) {
    pcmq_config config = output_bridge_config(48000);
    config.channels = c.channels;
    config.taps = c.taps;
    config.phases = c.phases;
    config.in_rate = c.in_rate;
    config.out_rate = c.out_rate;
    pcmq_bridge b{};
    EXPECT_EQ(pcmq_init(&b, &config), c.code) << c.what;
    if (c.code != PCMQ_OK) {
      EXPECT_EQ(b.filter, nullptr) << c.what;
      EXPECT_EQ(b.ring, nullptr) << c.what;
    }
    pcmq_free(&b);
  }
  pcmq_config config = output_bridge_config(48000);
  pcmq_bridge b{};
  EXPECT_EQ(pcmq_init(nullptr, &config), PCMQ_ERR_NULL);
  EXPECT_EQ(pcmq_init(&b, nullptr), PCMQ_ERR_NULL);
}

TEST(AudioBridgeInit, DefaultsAndTheOutputsRing) {
  pcmq_config d{};
  pcmq_config_defaults(&d);
  EXPECT_EQ(d.channels, 2);
  EXPECT_EQ(d.in_rate, 48000.0);
  EXPECT_EQ(d.out_rate, 48000.0);
  EXPECT_EQ(d.taps, 32);
  EXPECT_EQ(d.phases, 512);
  EXPECT_EQ(d.target_ms, 50.0);
  EXPECT_EQ(d.max_latency_ms, 150.0);
  EXPECT_EQ(d.prefill_ms, 0.0);
  EXPECT_EQ(d.stretch_max_ms, 80.0);

  // 290 ms of input at 65,536 Hz is 19,005 frames, plus taps + 2.
  Bridge br(output_bridge_config(48000));
  EXPECT_EQ(br.b.capacity, 19039);
  EXPECT_EQ(br.b.half, 16);
  EXPECT_EQ(br.b.read_pos, 15.0);
  EXPECT_EQ(br.b.start_ms, 250.0);
  EXPECT_DOUBLE_EQ(br.b.step, kGameRate / 48000.0);

  // Every phase of the filter has unity gain.
  for (int p = 0; p < br.b.config.phases; p += 37) {
    double sum = 0.0;
    for (int k = 0; k < br.b.config.taps; ++k) sum += static_cast<double>(br.b.filter[p * br.b.config.taps + k]);
    EXPECT_NEAR(sum, 1.0, 1e-5) << "phase " << p;
  }

  // Freed, it can be initialised again.
  pcmq_free(&br.b);
  EXPECT_EQ(br.b.ring, nullptr);
  const pcmq_config again = output_bridge_config(44100);
  EXPECT_EQ(pcmq_init(&br.b, &again), PCMQ_OK);
}

TEST(AudioBridgePull, SilentUntilTheStartThenFadesInOverThreeMilliseconds) {
  Bridge br(output_bridge_config(48000));
  constexpr std::int16_t kLevel = 16384;
  // 250 ms ahead of read_pos (15) is 16,384 frames: one frame short of it stays silent.
  br.push_constant(16384 + 15 - 1, kLevel);
  for (int i = 0; i < 3; ++i) {
    for (std::int16_t s : br.pull(1024)) ASSERT_EQ(s, 0);
    EXPECT_EQ(br.b.read_pos, 15.0);
  }
  EXPECT_EQ(br.b.started, 0);
  br.push_constant(1, kLevel);
  const std::vector<std::int16_t> out = br.pull(1024);
  EXPECT_EQ(br.b.started, 1);
  // 3 ms at 48 kHz is 144 frames: the envelope climbs by 1/144 a frame.
  EXPECT_NEAR(out[0], kLevel / 144.0, 1.0);
  EXPECT_NEAR(out[71], kLevel * 72 / 144.0, 1.0);
  EXPECT_LT(out[141], kLevel - 100);
  for (int i = 1; i < 144; ++i) EXPECT_GT(out[i], out[i - 1]) << i;
  for (int i = 144; i < 1024; ++i) EXPECT_NEAR(out[i], kLevel, 1) << i;
}

TEST(AudioBridgePush, EachFramePastTheRingDropsTheOldest) {
  for (const bool frame_by_frame : {false, true}) {
    Bridge br(output_bridge_config(48000));
    const int room = static_cast<int>(br.b.capacity) - 1;  // frames ahead of read_pos that fit
    const int total = room + 15 + 5;
    if (frame_by_frame) {
      for (int i = 0; i < total; ++i) br.push_constant(1, 100);
    } else {
      br.push_constant(total, 100);
    }
    EXPECT_EQ(br.b.stats.overflow_drops, 5u) << frame_by_frame;
    EXPECT_EQ(br.b.read_pos, 20.0) << frame_by_frame;
    EXPECT_EQ(br.b.write_pos - static_cast<std::uint64_t>(br.b.read_pos), static_cast<std::uint64_t>(room));
    EXPECT_EQ(br.stats().pushed, static_cast<std::uint64_t>(total));
  }
}

TEST(AudioBridgeServo, EveryPullUpdatesFillAndCorrectionAlsoAPullOfNothing) {
  Bridge br(output_bridge_config(48000));
  br.push_constant(10000, 0);
  EXPECT_EQ(pcmq_pull(&br.b, nullptr, 0), 0);
  pcmq_stats s = br.stats();
  EXPECT_DOUBLE_EQ(s.fill_ms, (10000 - 15) * 1000.0 / kGameRate);
  EXPECT_DOUBLE_EQ(s.correction, kSlewPerPull);  // far above target: limited by the slew
  EXPECT_EQ(pcmq_pull(&br.b, nullptr, -3), -3);
  s = br.stats();
  EXPECT_DOUBLE_EQ(s.correction, 2 * kSlewPerPull);
  EXPECT_EQ(s.pulled, 0u);
  EXPECT_DOUBLE_EQ(br.b.step, kGameRate / 48000.0 * (1 + 2 * kSlewPerPull));
}

TEST(AudioBridgeServo, InsideTheDeadbandTheCorrectionDecaysAtTheSlewLimit) {
  Bridge br(output_bridge_config(48000));
  br.push_constant(9830 + 15, 0);  // 150 ms: far above the 60 ms target
  for (int i = 0; i < 80; ++i) pcmq_pull(&br.b, nullptr, 0);
  EXPECT_DOUBLE_EQ(br.b.correction, 0.005);  // pinned at max_correction

  // Exactly on target: no error, so the smoothed error shrinks by 75 / 87 a pull.
  br.b.read_pos = static_cast<double>(br.b.write_pos) - 60.0 * kGameRate / 1000.0;
  double smoothed = br.b.smoothed_error;
  double previous = br.b.correction;
  int slewed = 0;
  for (int i = 0; i < 100; ++i) {
    pcmq_pull(&br.b, nullptr, 0);
    EXPECT_NEAR(br.b.smoothed_error, smoothed * 75.0 / 87.0, 1e-12);
    smoothed = br.b.smoothed_error;
    const double drop = previous - br.b.correction;
    EXPECT_LE(drop, kSlewPerPull + 1e-15);
    if (std::abs(drop - kSlewPerPull) < 1e-15) ++slewed;
    previous = br.b.correction;
  }
  EXPECT_GE(slewed, 50);  // 0.005 down to 0 in steps of 0.00009
  EXPECT_LT(std::abs(br.b.correction), 1e-5);
}

TEST(AudioBridgeServo, AFullCorrectionReadsHalfAPercentMoreInput) {
  pcmq_config c = output_bridge_config(48000);
  c.prefill_ms = 0;  // starts at the 60 ms target
  Bridge br(c);
  br.push_constant(9830 + 15, 1000);
  for (int i = 0; i < 80; ++i) pcmq_pull(&br.b, nullptr, 0);
  ASSERT_DOUBLE_EQ(br.b.correction, 0.005);
  const double before = br.b.read_pos;
  br.pull(1000);
  EXPECT_NEAR(br.b.read_pos - before, 1000 * kGameRate / 48000.0 * 1.005, 1e-6);
}

// A starved pull loops only once more than 2 * half + 4 frames were ever pushed.
TEST(AudioBridgeStarvation, LoopsOnlyPastThirtySixFramesEverPushed) {
  struct Case {
    int pushed;
    bool loops;
  };
  for (const Case c : {Case{36, false}, Case{37, true}}) {
    pcmq_config config = output_bridge_config(48000);
    config.prefill_ms = 0;
    config.target_ms = 0.1;  // starts after a few frames
    Bridge br(config);
    br.push_constant(c.pushed, 16384);
    const std::vector<std::int16_t> out = br.pull(400);
    const pcmq_stats s = br.stats();
    EXPECT_EQ(s.stretch_events > 0, c.loops) << c.pushed;
    if (!c.loops) {
      EXPECT_EQ(s.stretch_frames, 0u);
      // A few normal frames, then every frame is held and the envelope falls back at once.
      EXPECT_GE(s.underruns, 390u);
      EXPECT_EQ(out.back(), 0);
    } else {
      // The loop runs (with no earlier period to search, on the shortest one) and holds nothing.
      EXPECT_EQ(s.stretch_events, 1u);
      EXPECT_GT(s.stretch_frames, 390u);
      EXPECT_EQ(s.underruns, 0u);
    }
  }
}

}  // namespace
}  // namespace gbavantro::testing
