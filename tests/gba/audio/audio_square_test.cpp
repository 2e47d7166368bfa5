/*
 * Checks the square channels through the sound registers: tests write them, render whole events
 * and examine the mixed samples, the captured levels or the channel's fields; the trigger test
 * looks at fields alone. The rendering tests first call tick(0) to use up the power-on event, then
 * power_on, and write the frequency register last because that write restarts the channel. Sample
 * indices count from that restart at 32,768 Hz, so cycles run between it and the measured render
 * would shift them.
 */
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio_rig.h"

namespace gba {
namespace {

using testing::kPsgLevelScale;
using testing::power_on;
using testing::render;

constexpr double kSampleRate = 32768.0;  // power-on SOUNDBIAS

// Channel 1 at full volume, no envelope step, no sweep, restarted.
void start_channel1(GbaAudio& audio, unsigned duty, unsigned frequency) {
  // The accumulator starts full, so a tick of 0 cycles runs that pending event now; render() later
  // drops its samples, and the first one kept follows the restart.
  audio.tick(0);
  power_on(audio, 0x01);
  audio.write_io16(sound::SOUND1CNT_H_LO, static_cast<std::uint16_t>((15u << 12) | (duty << 6)));
  audio.write_io16(sound::SOUND1CNT_X_LO, static_cast<std::uint16_t>(0x8000 | frequency));
}

TEST(AudioSquare, RenderedToneHasItsFrequencyAndDuty) {
  struct Case {
    unsigned frequency;
    unsigned duty;
    double high_fraction;
  };
  const Case cases[] = {{1792, 2, 0.5}, {1001, 0, 0.125}, {1536, 1, 0.25}, {1901, 3, 0.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "frequency " << c.frequency << " duty " << c.duty);
    GbaAudio audio;
    start_channel1(audio, c.duty, c.frequency);
    const auto out = render(audio, 20000).out;

    // Tone frequency of the square unit: 131,072 / (2048 - f) Hz.
    const double hz = 131072.0 / (2048 - c.frequency);
    // This reduces to (2048 - f) / 4 samples: 64 for 1792, but 36.75 for 1901, so single periods
    // vary by a sample and the tight limit is put on their mean.
    const double period = kSampleRate / hz;
    std::vector<std::size_t> rises;
    std::vector<std::size_t> high_runs;
    std::size_t run = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
      ASSERT_EQ(std::abs(out[i]), 15 * kPsgLevelScale) << "sample " << i;
      if (out[i] > 0 && out[i - 1] < 0) {
        rises.push_back(i);
        run = 0;
      }
      if (out[i] > 0) ++run;
      // The falling sample is not counted, so run holds the whole high time here. A high stretch
      // before the first rise is skipped because its start may be cut off.
      if (out[i] < 0 && out[i - 1] > 0 && !rises.empty()) high_runs.push_back(run);
    }
    ASSERT_GT(rises.size(), 20u);
    for (std::size_t k = 1; k < rises.size(); ++k) {
      EXPECT_LE(std::fabs(static_cast<double>(rises[k] - rises[k - 1]) - period), 1.0);
    }
    const double mean_period = static_cast<double>(rises.back() - rises.front()) /
                               static_cast<double>(rises.size() - 1);
    EXPECT_NEAR(mean_period, period, 0.05);
    for (std::size_t high : high_runs) {
      EXPECT_LE(std::fabs(static_cast<double>(high) - c.high_fraction * period), 1.0);
    }
  }
}

// Sample indices (from the restart) at which channel 1's level magnitude changes.
std::vector<std::size_t> level_changes(const std::vector<GbaAudio::CapSample>& cap, int start) {
  std::vector<std::size_t> changes;
  // Starting from the programmed volume makes a wrong first record count as a change at index 0.
  int last = start;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    // The sign only tells the wave's half, so the magnitude leaves just the envelope.
    const int level = std::abs(cap[i].ch1);
    if (level != last) changes.push_back(i);
    last = level;
  }
  return changes;
}

TEST(AudioSquare, EnvelopeStepsEveryStepTimeSixtyFourthsOfASecond) {
  struct Case {
    unsigned initial;
    bool increase;
    unsigned step_time;
  };
  const Case cases[] = {{15, false, 1}, {15, false, 3}, {0, true, 1}, {8, true, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "initial " << c.initial << " step " << c.step_time);
    GbaAudio audio;
    audio.tick(0);  // start on an event boundary, so sample 0 is the first after the restart
    power_on(audio, 0x01);
    const unsigned envelope = (c.initial << 12) | ((c.increase ? 1u : 0u) << 11) |
                              (c.step_time << 8) | (2u << 6);
    audio.write_io16(sound::SOUND1CNT_H_LO, static_cast<std::uint16_t>(envelope));
    audio.write_io16(sound::SOUND1CNT_X_LO, 0x8000 | 1792);
    const std::size_t step = 512 * c.step_time;  // 32,768 / 64 samples per step time
    // The volume stops at 15 or 0: from 8 upward that is 7 steps. The two extra step times
    // rendered below would expose a change past the limit.
    const std::size_t steps = c.increase ? 15 - c.initial : c.initial;
    const auto cap = render(audio, step * (steps + 2)).cap;

    const auto changes = level_changes(cap, static_cast<int>(c.initial));
    ASSERT_EQ(changes.size(), steps);
    for (std::size_t k = 0; k < changes.size(); ++k) {
      // A step already applies to the sample it falls on, so with step time 3 the changes sit at
      // 1535, 3071 and so on, not at 1536.
      EXPECT_EQ(changes[k], (k + 1) * step - 1);
      EXPECT_EQ(std::abs(cap[changes[k]].ch1),
                static_cast<int>(c.increase ? c.initial + k + 1 : c.initial - k - 1));
    }
    EXPECT_TRUE(audio.ch1.enabled) << "a channel stays on at volume 0";
  }
}

TEST(AudioSquare, LengthCounterStopsTheChannel) {
  GbaAudio audio;
  audio.tick(0);
  power_on(audio, 0x02);
  // Length field 60: 4 ticks of 1/256 s, 128 samples each.
  audio.write_io16(sound::SOUND2CNT_L_LO, (15u << 12) | (2u << 6) | 60u);
  audio.write_io16(sound::SOUND2CNT_H_LO, 0x8000 | 0x4000 | 1792);
  const auto cap = render(audio, 600).cap;
  // The counter runs 64 - 60 = 4 ticks, or 4 x 128 = 512 samples, and the 512th, index 511, is
  // already silent.
  for (std::size_t i = 0; i < 511; ++i) ASSERT_NE(cap[i].ch2, 0) << i;
  for (std::size_t i = 511; i < cap.size(); ++i) ASSERT_EQ(cap[i].ch2, 0) << i;
  EXPECT_FALSE(audio.ch2.enabled);
}

TEST(AudioSquare, SweepRaisesTheFrequencyUntilItOverflows) {
  GbaAudio audio;
  audio.tick(0);
  power_on(audio, 0x01);
  audio.write_io8(sound::SOUND1CNT_L, (1u << 4) | 1u);  // time 1 (1/128 s), increase, shift 1
  audio.write_io16(sound::SOUND1CNT_H_LO, (15u << 12) | (2u << 6));
  audio.write_io16(sound::SOUND1CNT_X_LO, 0x8000 | 256);
  // 256 -> 384 -> 576 -> 864 -> 1296 -> 1944 -> 2916 overflows: off at the sixth sweep step.
  const unsigned expected[] = {384, 576, 864, 1296, 1944};
  for (unsigned f : expected) {
    // 256 samples are one 1/128 s sweep step, and each step adds f >> 1, such as 384 + 192 = 576.
    render(audio, 256);
    EXPECT_EQ(audio.ch1.frequency, f);
    EXPECT_TRUE(audio.ch1.enabled);
  }
  const auto tail = render(audio, 256).cap;
  EXPECT_FALSE(audio.ch1.enabled);
  // Earlier records of this block still hold the tone, because the overflow comes with its last
  // sample.
  EXPECT_EQ(tail.back().ch1, 0);
  EXPECT_EQ(tail.back().mixed, 0);
}

TEST(AudioSquare, SweepEdgeCases) {
  {
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x01);
    audio.write_io8(sound::SOUND1CNT_L, 1u << 4);  // shift 0: delta is the whole frequency
    audio.write_io16(sound::SOUND1CNT_H_LO, 15u << 12);
    audio.write_io16(sound::SOUND1CNT_X_LO, 0x8000 | 1024);
    render(audio, 254);  // the first sweep step comes with sample 256
    EXPECT_TRUE(audio.ch1.enabled);
    render(audio, 2);
    EXPECT_FALSE(audio.ch1.enabled) << "1024 + 1024 > 2047";
  }
  {
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x01);
    audio.write_io8(sound::SOUND1CNT_L, (1u << 4) | (1u << 3));  // decrease, shift 0
    audio.write_io16(sound::SOUND1CNT_H_LO, 15u << 12);
    audio.write_io16(sound::SOUND1CNT_X_LO, 0x8000 | 1500);
    render(audio, 256);
    // 1500 - 1500 = 0 is no overflow, so unlike the increasing case the channel goes on.
    EXPECT_EQ(audio.ch1.frequency, 0);
    EXPECT_TRUE(audio.ch1.enabled);
  }
}

TEST(AudioSquare, TriggerRules) {
  GbaAudio audio;
  audio.write_io8(sound::SOUND2CNT_L_HI, 0x00);  // initial volume 0, decreasing
  audio.write_io8(sound::SOUND2CNT_H_HI, 0x80);
  EXPECT_FALSE(audio.ch2.enabled) << "a channel that can only fall from 0 stays off";
  audio.write_io8(sound::SOUND2CNT_L_HI, 0x08);  // initial 0, increasing
  audio.write_io8(sound::SOUND2CNT_H_HI, 0x80);
  EXPECT_TRUE(audio.ch2.enabled);
  EXPECT_EQ(audio.ch2.volume, 0);

  // A restart refills the length counter only when it has run out: 0 becomes 64, the full length,
  // while 5 is kept.
  audio.ch2.length_counter = 0;
  audio.ch2_trigger();
  EXPECT_EQ(audio.ch2.length_counter, 64);
  audio.ch2.length_counter = 5;
  audio.ch2_trigger();
  EXPECT_EQ(audio.ch2.length_counter, 5);

  audio.write_io8(sound::SOUNDCNT_X_LO, 0x80);
  audio.write_io8(sound::SOUNDCNT_X_LO, 0x00);
  EXPECT_FALSE(audio.ch2.enabled) << "powering off stops every channel";
  audio.write_io8(sound::SOUNDCNT_X_LO, 0x80);
  EXPECT_FALSE(audio.ch2.enabled) << "powering on restarts none";
}

}  // namespace
}  // namespace gba
