// The audio bridge on real signals in simulated time: a 1 kHz sine at -6 dBFS pushed in the
// game's frame blocks and pulled by a device at 48,000 or 44,100 Hz, a device that drifts, and
// a game that stops. The figures reached are printed for the record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/audio/audio_bridge.h"
#include "host/support/bridge_configs.h"
#include "host/support/bridge_sim.h"
#include "host/support/signal_analysis.h"

namespace gbavantro::testing {
namespace {

struct Bridge {
  pcmq_bridge b{};
  explicit Bridge(double out_rate) {
    const pcmq_config c = output_bridge_config(out_rate);
    EXPECT_EQ(pcmq_init(&b, &c), PCMQ_OK);
  }
  ~Bridge() { pcmq_free(&b); }
};

double mean_correction(const SimResult& r, double from, double to) {
  double sum = 0.0;
  int n = 0;
  for (const PullRecord& p : r.pulls) {
    if (p.time >= from && p.time < to) {
      sum += p.after.correction;
      ++n;
    }
  }
  return sum / n;
}

class AudioBridgeSignal : public ::testing::TestWithParam<double> {};

// The servo draws the 250 ms start-up buffer down to 60 ms at 0.5 % in about 40 s; the last two
// seconds are measured. The servo sets a new read step at every pull (the fill it sees swings by
// a frame block with the push/pull beat), so the tone's frequency steps by a few tenths of a hertz
// from pull to pull: THD+N is measured per pull block, the fundamental tracked, as an analyser's
// tracking notch would; a single sine fitted over the whole window is printed for the record.
TEST_P(AudioBridgeSignal, SettledToneKeepsItsFrequencyAndPurity) {
  const double rate = GetParam();
  Bridge br(rate);
  SimOptions o;
  o.seconds = 70.0;
  const SimResult r = simulate(br.b, o);
  const auto pulls = static_cast<std::size_t>(2.0 * rate) / static_cast<std::size_t>(o.pull_frames);
  const std::size_t count = pulls * static_cast<std::size_t>(o.pull_frames);  // about 2 s
  const std::size_t first = r.output.size() - count;
  ASSERT_EQ(first % static_cast<std::size_t>(o.pull_frames), 0u);  // blocks are whole pulls
  const double freq = tone_frequency(r.output, first, count, rate, 900.0, 1100.0);
  const SineFit fit = fit_sine(r.output, first, count, rate, freq);
  const double thd_n = tracked_thd_n_db(r.output, first, count, rate, static_cast<std::size_t>(o.pull_frames), freq,
                                        10.0);
  const pcmq_stats end = r.pulls.back().after;
  std::printf("[signal] out=%.0f Hz: frequency %.4f Hz (error %+.4f Hz), THD+N %.1f dB tracked per pull "
              "(%.1f dB for one sine over 2 s), RMS %.1f, fill %.2f ms, correction %+.6f, underruns %llu, "
              "drops %llu\n",
              rate, freq, freq - 1000.0, thd_n, fit.thd_n_db, rms(r.output, first, count), end.fill_ms, end.correction,
              static_cast<unsigned long long>(end.underruns), static_cast<unsigned long long>(end.overflow_drops));
  EXPECT_NEAR(freq, 1000.0, 0.5);
  EXPECT_LT(thd_n, -60.0);
  EXPECT_NEAR(rms(r.output, first, count), 16384.0 / std::sqrt(2.0), 16384.0 * 0.01);  // unity gain
  EXPECT_NEAR(r.mean_fill(60.0, 70.0), 60.0, 3.0);
  EXPECT_EQ(end.underruns, 0u);
  EXPECT_EQ(end.overflow_drops, 0u);
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, AudioBridgeSignal, ::testing::Values(48000.0, 44100.0),
                         [](const ::testing::TestParamInfo<double>& p) { return std::to_string(static_cast<int>(p.param)); });

// A device slow by d needs a correction of d / (1 - d), which the servo holds with a standing
// error: the fill settles at 60 * (1 + correction / 0.02) ms.
TEST(AudioBridgeDrift, ServoSettlesWhereItsGainPutsIt) {
  struct Case {
    double drift;
    double seconds;  // long enough to draw the start-up buffer down and settle
    double fill_ms;
    double correction;
  };
  for (const Case c : {Case{+0.003, 140.0, 69.0, +0.003}, Case{-0.003, 70.0, 51.0, -0.003}}) {
    Bridge br(48000.0);
    SimOptions o;
    o.seconds = c.seconds;
    o.drift = c.drift;
    const SimResult r = simulate(br.b, o);
    const double fill = r.mean_fill(c.seconds - 10.0, c.seconds);
    const double corr = mean_correction(r, c.seconds - 10.0, c.seconds);
    std::printf("[drift] d=%+.3f%%: fill %.2f ms, correction %+.6f\n", c.drift * 100, fill, corr);
    EXPECT_NEAR(fill, c.fill_ms, 1.0) << c.drift;
    EXPECT_NEAR(corr, c.correction, 0.0002) << c.drift;
    const pcmq_stats settled = r.at(c.seconds - 20.0).after;
    const pcmq_stats end = r.pulls.back().after;
    EXPECT_EQ(end.underruns, settled.underruns) << c.drift;
    EXPECT_EQ(end.overflow_drops, settled.overflow_drops) << c.drift;
    EXPECT_EQ(end.underruns, 0u) << c.drift;
  }
}

TEST(AudioBridgeDrift, BeyondTheLimitTheCorrectionPinsAndTheRingOverflows) {
  Bridge br(48000.0);
  SimOptions o;
  o.seconds = 40.0;
  o.drift = 0.01;
  const SimResult r = simulate(br.b, o);
  const pcmq_stats mid = r.at(30.0).after;
  const pcmq_stats end = r.pulls.back().after;
  std::printf("[drift] d=+1%%: correction %+.6f, overflow drops %llu at 30 s, %llu at 40 s\n", end.correction,
              static_cast<unsigned long long>(mid.overflow_drops), static_cast<unsigned long long>(end.overflow_drops));
  EXPECT_DOUBLE_EQ(mid.correction, 0.005);
  EXPECT_DOUBLE_EQ(end.correction, 0.005);
  EXPECT_GT(mid.overflow_drops, 0u);
  EXPECT_GT(end.overflow_drops, mid.overflow_drops);
}

// The game stops: the buffered input plays out, the last period loops for 80 ms of output, then
// the last value holds and fades.
TEST(AudioBridgeStarvation, LoopKeepsTheToneThenHoldsAndFades) {
  constexpr double kRate = 48000.0;
  Bridge br(kRate);
  SimOptions o;
  o.seconds = 6.0;
  o.input_stops_at = 5.0;
  const SimResult r = simulate(br.b, o);

  // Within one pull the frames go normal, looped, held, in that order: the statistics' growth
  // tells where each run starts.
  std::size_t loop_first = 0;
  std::size_t loop_frames = 0;
  std::size_t hold_first = 0;
  pcmq_stats prev{};
  for (const PullRecord& p : r.pulls) {
    const std::uint64_t looped = p.after.stretch_frames - prev.stretch_frames;
    const std::uint64_t held = p.after.underruns - prev.underruns;
    const std::size_t normal = static_cast<std::size_t>(o.pull_frames) - looped - held;
    if (looped > 0 && loop_frames == 0) loop_first = p.first + normal;
    loop_frames += looped;
    if (held > 0 && hold_first == 0) hold_first = p.first + normal + looped;
    prev = p.after;
  }
  const pcmq_stats end = r.pulls.back().after;
  ASSERT_EQ(loop_frames, 3840u);  // 80 ms at 48 kHz
  EXPECT_EQ(end.stretch_events, 1u);
  ASSERT_EQ(hold_first, loop_first + loop_frames);
  EXPECT_EQ(end.underruns, r.output.size() - hold_first);  // one per held frame

  const double freq = tone_frequency(r.output, loop_first, loop_frames, kRate, 900.0, 1100.0);
  const int sine_step = static_cast<int>(std::ceil(2.0 * o.peak * std::sin(std::numbers::pi * o.tone_hz / kRate)));
  const int step = largest_step(r.output, loop_first - 1, loop_frames + 2);
  std::printf("[starve] looped %zu frames at %.2f Hz, largest step %d (sine's own %d)\n", loop_frames, freq, step,
              sine_step);
  EXPECT_NEAR(freq, 1000.0, 10.0);
  EXPECT_LE(step, 2 * sine_step);

  // 3 ms at 48 kHz is 144 frames: silent from there on.
  const std::size_t fade = 144;
  for (std::size_t i = hold_first + fade; i < r.output.size(); ++i) ASSERT_EQ(r.output[i], 0) << i - hold_first;
}

}  // namespace
}  // namespace gbavantro::testing
