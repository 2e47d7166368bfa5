/*
 * Checks two diagnostic parts of the sound unit: the trace that records each FIFO step, and the
 * shadow, which stays unarmed when no driver was found.
 */
#include <gtest/gtest.h>

#include "audio_rig.h"

namespace gba {
namespace {

TEST(AudioFifoTrace, RecordsEveryTimerStepOldestFirst) {
  GbaAudio audio;
  ASSERT_TRUE(audio.debug_fifo_trace_enabled());
  audio.tick(0);
  // 300 of the event's 1024 cycles have passed, which leaves the 724 expected in until.
  audio.tick(300);
  audio.write_io32(sound::FIFO_A, 0x04030201);
  audio.timer_overflow(0);
  const auto entry = audio.debug_trace_entry(0);
  EXPECT_EQ(entry.base, audio.samples_generated);
  EXPECT_EQ(entry.fifo, 0);
  EXPECT_EQ(entry.until, 724u);
  EXPECT_EQ(entry.start, 0u);  // 724 cycles hold both 512-cycle slots' ends
  EXPECT_EQ(entry.slots, 2u);
  EXPECT_EQ(entry.count, 0);
  EXPECT_EQ(entry.remaining, 4);
  EXPECT_EQ(entry.sample, 1);

  // With the first step this makes 1101, more than the 1024 entries held, so the oldest drop out.
  for (int i = 0; i < 1100; ++i) audio.timer_overflow(0);
  EXPECT_EQ(audio.fifo_trace_count, 1024u);
  EXPECT_EQ(audio.debug_trace_entry(1023).remaining, 0) << "newest: the FIFO is long dry";
  EXPECT_EQ(audio.debug_trace_entry(1024).base, 0u) << "past the held entries: all zero";
}

TEST(AudioShadow, NeverArmsWithoutADetectedDriver) {
  GbaAudio audio;
  std::uint8_t ram[16] = {};
  audio.configure_shadow({}, ram, sizeof ram, ram, sizeof ram, ram, sizeof ram, true);
  EXPECT_EQ(audio.shadow_armed, 0);
  EXPECT_EQ(audio.samples_per_frame, 32768u / 60);
}

}  // namespace
}  // namespace gba
