/*
 * Checks the two direct sound FIFOs: how words are queued, which timer overflow takes the next
 * byte, and which output slots that byte fills. Most tests write words, call timer_overflow by
 * hand and read the result from debug_fifo_state, without mixing any sound. The last ones go on to
 * the mixed samples, where play_ramp acts as timer and DMA and the ramp test compares its output
 * with the expected bytes and rate.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "audio_rig.h"

namespace gba {
namespace {

using testing::render;

constexpr std::uint32_t kWordOf4 = 0x04030201;

// FIFO A on timer 0, full volume, right side only; no PSG.
void route_fifo_a(GbaAudio& audio) {
  // Bit 7 here is the master switch. In the last write bit 0 sends A to the right, and bit 2 left
  // clear selects timer 0.
  audio.write_io8(sound::SOUNDCNT_X_LO, 0x80);
  audio.write_io8(sound::SOUNDCNT_H_LO, 0x04);
  audio.write_io8(sound::SOUNDCNT_H_HI, 0x01);
}

TEST(AudioFifo, TimerStepFillsTheSlotsThatHaveNotEnded) {
  struct Case {
    std::uint32_t accumulator;
    std::uint32_t first_slot;
  };
  // A slot lasts 256 cycles here. At cycle 300 slot 0 has ended, so the new byte starts in slot 1;
  // at cycle 1000 slots 0 to 2 have ended (3 x 256 = 768) and only slot 3 is left.
  const Case cases[] = {{0, 0}, {300, 1}, {1000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accumulator);
    GbaAudio audio;
    audio.write_io8(sound::SOUNDBIAS_HI, 0x42);  // resolution 1: 256 cycles, 4 slots an event
    ASSERT_EQ(audio.samples_per_event(), 4u);
    audio.tick(0);
    audio.tick(c.accumulator);
    audio.write_io32(sound::FIFO_A, 0x7F);
    audio.timer_overflow(0);
    const auto state = audio.debug_fifo_state(0);
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(state.samples[slot], slot >= c.first_slot ? 0x7F : 0) << slot;
    }
  }
}

TEST(AudioFifo, QueueRules) {
  GbaAudio audio;
  // The queue holds eight words, and a ninth pushes out the oldest. The overflow then loads word 2
  // and plays its low byte, which leaves 2 >> 8 = 0 in the shift word.
  for (std::uint32_t w = 1; w <= 9; ++w) audio.write_io32(sound::FIFO_A, w);
  auto state = audio.debug_fifo_state(0);
  EXPECT_EQ(state.count, 8);
  audio.timer_overflow(0);
  EXPECT_EQ(audio.debug_fifo_state(0).shift_word, 2u >> 8) << "word 1 was dropped";
  // At the default resolution an event has two slots. Slot 1 is the last, so it takes a new byte
  // wherever in the event the overflow falls.
  EXPECT_EQ(audio.debug_fifo_state(0).samples[1], 2);

  GbaAudio refill;
  // Four queued words need no refill and three do. The word being played is not part of the count.
  for (int i = 0; i < 4; ++i) refill.write_io32(sound::FIFO_B, 0);
  EXPECT_FALSE(refill.fifo_needs_dma(1));
  refill.write_io8(sound::SOUNDCNT_H_HI, 0x00);  // both FIFOs on timer 0
  refill.timer_overflow(0);                      // B takes a word: 3 queued
  EXPECT_TRUE(refill.fifo_needs_dma(1));
  EXPECT_TRUE(refill.fifo_needs_dma(0)) << "an empty FIFO asks too";

  // Only 32-bit writes push.
  GbaAudio narrow;
  narrow.write_io16(sound::FIFO_A, 0x1234);
  narrow.write_io8(sound::FIFO_A, 0x12);
  EXPECT_EQ(narrow.debug_fifo_state(0).count, 0);
  narrow.write_io32(sound::FIFO_A, 0x1234);
  EXPECT_EQ(narrow.debug_fifo_state(0).count, 1);
}

TEST(AudioFifo, PlaysBytesLowFirstThenSilenceWhenDry) {
  GbaAudio audio;
  audio.tick(0);
  audio.write_io32(sound::FIFO_A, kWordOf4);
  std::vector<int> played;
  for (int i = 0; i < 6; ++i) {
    audio.timer_overflow(0);
    played.push_back(audio.debug_fifo_state(0).samples[1]);
  }
  // The fifth and sixth overflows find nothing left and give 0; they do not repeat the 4.
  EXPECT_EQ(played, (std::vector<int>{1, 2, 3, 4, 0, 0}));
}

TEST(AudioFifo, TimerSelectChoosesWhichOverflowClocks) {
  GbaAudio audio;
  audio.tick(0);
  // Bit 2 selects the timer for A and bit 6 the one for B, so 0x44 sets both.
  audio.write_io8(sound::SOUNDCNT_H_HI, 0x44);  // A and B both on timer 1
  audio.write_io32(sound::FIFO_A, kWordOf4);
  audio.write_io32(sound::FIFO_B, kWordOf4);
  audio.timer_overflow(0);
  audio.timer_overflow(2);
  // No bytes remaining means that no word has been loaded yet. After one clock from the right
  // timer a four-byte word has 3 left.
  EXPECT_EQ(audio.debug_fifo_state(0).bytes_remaining, 0);
  EXPECT_EQ(audio.debug_fifo_state(1).bytes_remaining, 0);
  audio.timer_overflow(1);
  EXPECT_EQ(audio.debug_fifo_state(0).bytes_remaining, 3);
  EXPECT_EQ(audio.debug_fifo_state(1).bytes_remaining, 3);
}

TEST(AudioFifo, ResetBitEmptiesTheQueueButTheShiftWordPlaysOn) {
  GbaAudio audio;
  audio.tick(0);
  audio.write_io32(sound::FIFO_A, kWordOf4);
  audio.write_io32(sound::FIFO_A, 0x7F7F7F7F);
  audio.timer_overflow(0);                       // plays 1, keeps 2, 3, 4
  audio.write_io8(sound::SOUNDCNT_H_HI, 0x08);   // reset FIFO A
  EXPECT_EQ(audio.debug_fifo_state(0).count, 0);
  std::vector<int> played;
  for (int i = 0; i < 4; ++i) {
    audio.timer_overflow(0);
    played.push_back(audio.debug_fifo_state(0).samples[1]);
  }
  // The 0x7F word was still queued at the reset, so it is never heard.
  EXPECT_EQ(played, (std::vector<int>{2, 3, 4, 0}));
}

TEST(AudioFifo, UnclockedFifoHoldsItsLastSampleAcrossEvents) {
  GbaAudio audio;
  route_fifo_a(audio);
  audio.tick(0);
  // Only the low byte is nonzero: a second clock would play 0, so a steady 0x50 (80 x 4 x 24 =
  // 7,680) shows that the sample is held.
  audio.write_io32(sound::FIFO_A, 0x50);
  audio.timer_overflow(0);
  const auto out = render(audio, 8).out;
  for (std::int16_t s : out) EXPECT_EQ(s, 0x50 * 4 * 24);
}

// Stands in for timer 0 and DMA channel 1: every `period` cycles of guest time the timer
// overflows; a FIFO that asked for a refill before the step gets four more words of the ramp.
std::vector<std::int16_t> play_ramp(std::uint32_t period, std::size_t samples) {
  GbaAudio audio;
  route_fifo_a(audio);
  std::uint32_t next_byte = 1;
  auto next_word = [&] {
    std::uint32_t word = 0;
    // Bytes are packed lowest first, as the FIFO plays them: the first word is 0x04030201, the
    // next 0x08070605.
    for (int b = 0; b < 4; ++b) word |= ((next_byte++) & 0xFFu) << (8 * b);
    return word;
  };
  std::vector<std::int16_t> out;
  std::int16_t block[kMaxSamplesPerEvent];
  std::uint32_t to_overflow = period;
  while (out.size() < samples) {
    // The step stops at whichever comes first, the next sample event or the overflow, so neither
    // is passed over.
    const std::uint32_t step = std::min(audio.cycles_until_next_sample(), to_overflow);
    audio.tick(step);
    to_overflow -= step;
    if (to_overflow == 0) {
      to_overflow = period;
      // The request is read before the overflow and served after it. The first overflow thus finds
      // an empty queue and plays silence, and the ramp starts at the second. A refill adds four
      // words to at most three, so the limit of eight is not reached and no word is lost.
      const bool refill = audio.fifo_needs_dma(0);
      audio.timer_overflow(0);
      if (refill) {
        for (int w = 0; w < 4; ++w) audio.write_io32(sound::FIFO_A, next_word());
      }
    }
    const auto n = audio.drain_samples(block, kMaxSamplesPerEvent);
    out.insert(out.end(), block, block + n);
  }
  return out;
}

TEST(AudioFifo, ByteRampComesOutAtTheTimerRate) {
  for (std::uint32_t period : {512u, 1024u, 2048u, 768u}) {
    SCOPED_TRACE(period);
    const auto out = play_ramp(period, 6000);
    // Collapse runs of equal samples: the ramp's bytes in order, each held for period / 512
    // samples (768 cycles alternate between one and two samples).
    std::vector<std::pair<int, std::size_t>> runs;
    for (std::int16_t s : out) {
      if (!runs.empty() && runs.back().first == s) {
        ++runs.back().second;
      } else {
        runs.push_back({s, 1});
      }
    }
    std::size_t first = 0;
    while (first < runs.size() && runs[first].first == 0) ++first;
    // Besides demanding enough runs to judge, this stops an all-silent output from passing with
    // nothing compared.
    ASSERT_LT(first + 200, runs.size());
    std::size_t total = 0;
    // The last run is left out because the end of the output may cut it short.
    for (std::size_t i = first; i + 1 < runs.size(); ++i) {
      // Bytes are signed: the 127th run is 127, the 128th is -128 and the 255th is -1.
      const auto byte = static_cast<std::int8_t>((i - first + 1) & 0xFF);
      if (byte == 0) continue;  // the ramp's own zero merges with nothing; skip checking its run
      ASSERT_EQ(runs[i].first, byte * 4 * 24) << "run " << i;
      total += runs[i].second;
      if (period % 512 == 0) {
        EXPECT_EQ(runs[i].second, period / 512) << "run " << i;
      }
    }
    if (period % 512 != 0) {
      // At 768 cycles a byte lasts 768 / 512 = 1.5 samples, which no single run can show, so only
      // the average is checked.
      const double per_byte = static_cast<double>(total) / static_cast<double>(runs.size() - first - 1);
      EXPECT_NEAR(per_byte, period / 512.0, 0.02);
    }
  }
}

}  // namespace
}  // namespace gba
