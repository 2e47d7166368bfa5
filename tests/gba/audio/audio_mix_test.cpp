/*
 * Checks how the PSG channels and direct sound are mixed into samples, how register writes reach
 * the mixer, and how finished samples are read back. The mixing tests set channel fields directly,
 * which gives a known level without running a trigger, and then render a few samples to compare
 * with exact numbers. The output tests at the end drive tick themselves and look at the two rings:
 * the one drain_samples empties and the capture records that query_capture copies out.
 */
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio_rig.h"

namespace gba {
namespace {

using testing::power_on;
using testing::render;

// Every PSG channel held at +15 for the first sample, via its public state.
void hold_all_channels_high(GbaAudio& audio) {
  // The cast gives both list entries one pointer type, as ch1 is of a type derived from
  // SquareChannel.
  for (SquareChannel* ch : {static_cast<SquareChannel*>(&audio.ch1), &audio.ch2}) {
    ch->enabled = 1;
    ch->volume = 15;
    ch->duty = 3;
    ch->duty_pos = 1;  // high in the 75 % pattern
  }
  audio.ch3.enabled = audio.ch3.playback_enable = 1;
  audio.ch3.volume_code = 1;
  // Each 4-bit wave sample becomes 15, so the read position does not matter.
  audio.ch3.wave_ram.fill(0xFF);
  audio.ch4.enabled = 1;
  audio.ch4.volume = 15;
  audio.ch4.shift_register = 0x7FFE;  // bit 0 clear: +volume
  audio.ch4.divisor_code = 7;
  audio.ch4.clock_shift = 15;  // no register clock within the first sample
}

TEST(AudioMix, PsgLevelsScaleByMasterVolumeAndPsgCode) {
  struct Case {
    std::uint8_t soundcnt_l_lo;
    std::uint8_t psg_code;
    int expected;  // one channel at +15
  };
  // The PSG code scales with rounding down: code 1 gives 15 / 2 = 7, code 0 gives 15 / 4 = 3, and
  // code 3 mutes. The volume rows agree with 15 times the sum of both 3-bit volumes over 14: 0x07
  // gives 7.5, cut to 7, and 0x33 gives 6.4, cut to 6.
  const Case cases[] = {
      {0x77, 2, 15 * 600}, {0x77, 1, 7 * 600}, {0x77, 0, 3 * 600},
      {0x77, 3, 0},        {0x07, 2, 7 * 600}, {0x33, 2, 6 * 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SOUNDCNT_L " << int{c.soundcnt_l_lo} << " code " << int{c.psg_code});
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x02);
    audio.write_io8(sound::SOUNDCNT_L_LO, c.soundcnt_l_lo);
    audio.write_io8(sound::SOUNDCNT_H_LO, c.psg_code);
    audio.ch2.enabled = 1;
    audio.ch2.volume = 15;
    audio.ch2.duty = 3;
    audio.ch2.duty_pos = 1;
    EXPECT_EQ(render(audio, 1).out[0], c.expected);
  }
}

TEST(AudioMix, LoudMixesClampSymmetrically) {
  GbaAudio psg;
  psg.tick(0);
  power_on(psg, 0x00);
  psg.write_io8(sound::SOUNDCNT_L_HI, 0xF0);  // all four on the left only
  hold_all_channels_high(psg);
  const auto cap = render(psg, 1).cap[0];
  EXPECT_EQ(cap.ch1 + cap.ch2 + cap.ch3 + cap.ch4, 60);
  EXPECT_EQ(cap.mixed, 32767) << "60 x 600 = 36,000 clamps";

  GbaAudio direct;
  direct.tick(0);
  direct.write_io8(sound::SOUNDCNT_X_LO, 0x80);
  direct.write_io8(sound::SOUNDCNT_H_LO, 0x04);  // A full volume
  direct.write_io8(sound::SOUNDCNT_H_HI, 0x03);  // A left and right
  // As a signed byte 0x80 is -128, the lowest a FIFO can play. Each side adds -12,288, and the
  // total of -24,576 still fits 16 bits, so it must come out unclamped.
  direct.write_io32(sound::FIFO_A, 0x80);
  direct.timer_overflow(0);
  const auto a = render(direct, 1).cap[0];
  EXPECT_EQ(a.direct_a, -128);
  EXPECT_EQ(a.mixed, -24576) << "-128 x 4 x 24, once per side";
}

TEST(AudioMix, MasterOffSilencesAndFreezesThePsgButFifosStillDrain) {
  GbaAudio audio;
  audio.tick(0);
  hold_all_channels_high(audio);
  // At this frequency a running channel would take a duty step every (2048 - 2000) x 16 = 768
  // cycles, about 42 of them in 64 samples, so an unchanged phase and position show that it stood
  // still.
  audio.ch1.frequency = 2000;
  audio.write_io32(sound::FIFO_A, 0x04030201);
  const auto out = render(audio, 64).out;
  for (std::int16_t s : out) ASSERT_EQ(s, 0);
  EXPECT_EQ(audio.ch1.phase_accum, 0u);
  EXPECT_EQ(audio.ch1.duty_pos, 1);
  audio.timer_overflow(0);
  EXPECT_EQ(audio.debug_fifo_state(0).bytes_remaining, 3);
}

TEST(AudioMix, WritesInsideAnEventApplyFromTheRightSample) {
  // With P = 512 an event has two slots; at cycle 600 slot 0 has ended but is not yet mixed.
  auto run = [](std::uint32_t offset, std::uint8_t value) {
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x02);
    audio.ch2.enabled = 1;
    audio.ch2.volume = 15;
    audio.ch2.duty = 3;
    audio.ch2.duty_pos = 1;
    // Frequency 0 gives the longest duty step, 2048 x 16 = 32,768 cycles, so the wave stays high
    // through both samples and only the write can change them.
    audio.ch2.frequency = 0;
    audio.tick(600);
    audio.write_io8(offset, value);
    return render(audio, 2).out;
  };
  // SOUNDCNT_L mixes what is due first: slot 0 keeps the old master volume.
  EXPECT_EQ(run(sound::SOUNDCNT_L_LO, 0x00), (std::vector<std::int16_t>{9000, 0}));
  // SOUNDCNT_H does not: the new PSG volume reaches slot 0 too.
  EXPECT_EQ(run(sound::SOUNDCNT_H_LO, 0x00), (std::vector<std::int16_t>{1800, 1800}));
}

TEST(AudioMix, WideWritesSplitIntoBytesInOrder) {
  GbaAudio audio;
  // The lowest byte goes to the lowest address: 0x75 sets volumes 5 right and 7 left, 0xFF turns
  // on every channel on both sides, 0x02 is the PSG code, and 0x0E sets FIFO A's left, timer 1 and
  // reset bits.
  audio.write_io32(sound::SOUNDCNT_L_LO, 0x0E02FF75);
  EXPECT_EQ(audio.master_volume_right, 5);
  EXPECT_EQ(audio.master_volume_left, 7);
  for (const auto& sides : audio.psg_output_enable) EXPECT_EQ(sides, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(audio.psg_volume_code, 2);
  EXPECT_EQ(audio.fifo_control[0].left, 1);
  EXPECT_EQ(audio.fifo_control[0].right, 0);
  EXPECT_EQ(audio.fifo_control[0].timer_select, 1);

  // The top two bits are 3, which makes a sample 512 >> 3 = 64 cycles long, or 16 in a 1,024-cycle
  // event.
  audio.write_io16(sound::SOUNDBIAS_LO, 0xC200);
  EXPECT_EQ(audio.soundbias, 0xC200);
  EXPECT_EQ(audio.cycles_per_sample, 64u);
  EXPECT_EQ(audio.samples_per_event(), 16u);
}

TEST(AudioMix, UnusedBytesAreIgnored) {
  GbaAudio audio;
  const GbaAudio fresh;
  for (std::uint32_t offset : {0x061u, 0x066u, 0x06Au, 0x071u, 0x07Bu, 0x07Fu, 0x085u, 0x08Au}) {
    audio.write_io8(offset, 0xFF);
  }
  // A fresh object that was never ticked serves as reference, so any catch-up started by a write
  // would show as a difference.
  EXPECT_EQ(audio.cycle_accumulator, fresh.cycle_accumulator);
  EXPECT_EQ(audio.event_mixed, 0u) << "no catch-up either";
  EXPECT_EQ(audio.master_enable, 0);
}

TEST(AudioOutput, RingKeepsAllButOneSampleAndDrainsOldestFirst) {
  GbaAudio audio;
  std::vector<std::int16_t> out(kAudioRingSize);
  EXPECT_EQ(audio.drain_samples(out.data(), out.size()), 0u);
  EXPECT_EQ(audio.drain_samples(out.data(), 0), 0u);

  EXPECT_EQ(audio.cycles_until_next_sample(), 1u);
  audio.tick(1);
  EXPECT_EQ(audio.samples_generated, 2u) << "the power-on accumulator runs an event at once";
  // The first event already gave two samples, so the loop starts at 1 and brings the total to
  // exactly the ring size, one more than can be drained.
  for (std::size_t i = 1; i < kAudioRingSize / 2; ++i) audio.tick(kSampleEventCycles);
  EXPECT_EQ(audio.samples_generated, kAudioRingSize);
  EXPECT_EQ(audio.drain_samples(out.data(), out.size()), kAudioRingSize - 1);
}

TEST(AudioOutput, CaptureQueryClipsToRetainedRecords) {
  GbaAudio audio;
  GbaAudio::CapSample records[8];
  std::uint64_t first = 99;
  // With nothing recorded the query still overwrites first, turning the 99 into 0.
  EXPECT_EQ(audio.query_capture(0, 8, records, first), 0u);
  EXPECT_EQ(first, 0u);

  audio.tick(0);
  power_on(audio, 0x02);
  audio.ch2.enabled = 1;
  audio.ch2.volume = 9;
  while (audio.samples_generated < kCaptureRingSize + 1000) audio.tick(kSampleEventCycles);
  const std::uint64_t oldest = audio.samples_generated - kCaptureRingSize;
  // Record 5 is long overwritten, so the query starts at the oldest one kept and reports that
  // position in first.
  EXPECT_EQ(audio.query_capture(5, 8, records, first), 8u);
  EXPECT_EQ(first, oldest);
  // The duty wave may be in its high or low part here, so only the size of the level is compared.
  EXPECT_EQ(std::abs(records[0].ch2), 9);
  // Just three records exist from this position on, so fewer than the eight asked for come back.
  EXPECT_EQ(audio.query_capture(audio.samples_generated - 3, 8, records, first), 3u);
  EXPECT_EQ(audio.query_capture(audio.samples_generated, 8, records, first), 0u);
}

}  // namespace
}  // namespace gba
