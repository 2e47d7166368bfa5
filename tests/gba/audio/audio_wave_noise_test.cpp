#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "audio_rig.h"

namespace gba {
namespace {

using testing::power_on;
using testing::render;

// The noise register as the datasheet defines it: shift right, feed bit 0 XOR bit 1 into
// bit 14, and in 7-bit mode into bit 6 as well.
std::vector<int> lfsr_signs(bool seven_bit, std::size_t count) {
  std::vector<int> signs;
  unsigned reg = 0x7FFF;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned feedback = (reg ^ (reg >> 1)) & 1u;
    reg = (reg >> 1) | (feedback << 14);
    if (seven_bit) reg = (reg & ~(1u << 6)) | (feedback << 6);
    signs.push_back((reg & 1u) ? -1 : 1);
  }
  return signs;
}

TEST(AudioNoise, SequencesFollowTheShiftRegister) {
  for (bool seven_bit : {false, true}) {
    SCOPED_TRACE(seven_bit ? "7-bit" : "15-bit");
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x08);
    audio.write_io8(sound::SOUND4CNT_L_HI, 0xF0);  // volume 15, no envelope step
    // Divisor 64 with shift 1: 64 x 2 x 4 = 512 cycles, one register clock per output sample.
    audio.write_io8(sound::SOUND4CNT_H_LO, static_cast<std::uint8_t>((1u << 4) | (seven_bit ? 0x08 : 0) | 4u));
    audio.write_io8(sound::SOUND4CNT_H_HI, 0x80);
    const std::size_t count = seven_bit ? 400 : 40000;
    const auto cap = render(audio, count).cap;
    const auto expected = lfsr_signs(seven_bit, count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(cap[i].ch4, 15 * expected[i]) << i;
    if (seven_bit) {
      for (std::size_t i = 127; i < count; ++i) ASSERT_EQ(cap[i].ch4, cap[i - 127].ch4) << i;
    }
  }
}

TEST(AudioWave, PlaysNibblesHighFirstFromTheSelectedBank) {
  GbaAudio audio;
  audio.tick(0);
  power_on(audio, 0x04);
  // Bank 1 selected for playback: RAM writes go to bank 0, which then plays after switching.
  audio.write_io8(sound::SOUND3CNT_L, 0x40);
  for (unsigned i = 0; i < 16; ++i) {
    audio.write_io8(sound::WAVE_RAM_FIRST + i, static_cast<std::uint8_t>(((2 * i) % 16) << 4 | ((2 * i + 1) % 16)));
  }
  EXPECT_EQ(audio.ch3.wave_ram[0], 0x01);
  EXPECT_EQ(audio.ch3.wave_ram[16], 0x00);
  audio.write_io8(sound::SOUND3CNT_L, 0x80);         // playback on, bank 0, one bank
  audio.write_io8(sound::SOUND3CNT_H_HI, 1u << 5);   // 100 %
  // (2048 - 1984) x 8 = 512 cycles: one wave sample per output sample.
  audio.write_io16(sound::SOUND3CNT_X_LO, 0x8000 | 1984);
  const auto cap = render(audio, 96).cap;
  for (std::size_t i = 0; i < 96; ++i) {
    const int nibble = static_cast<int>((i + 1) % 32) % 16;  // the first step moves to sample 1
    ASSERT_EQ(cap[i].ch3, 2 * nibble - 15) << i;
  }
}

TEST(AudioWave, VolumeCodesAndForcedThreeQuarters) {
  struct Case {
    std::uint8_t soundcnt_h_hi;
    int expected;  // level of nibble 15 (2 x 15 - 15 = 15)
  };
  const Case cases[] = {{0x00, 0}, {0x20, 15}, {0x40, 7}, {0x60, 3}, {0x80, 11}, {0xE0, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.soundcnt_h_hi));
    GbaAudio audio;
    audio.tick(0);
    power_on(audio, 0x04);
    audio.write_io8(sound::SOUND3CNT_L, 0x40);
    for (unsigned i = 0; i < 16; ++i) audio.write_io8(sound::WAVE_RAM_FIRST + i, 0xFF);
    audio.write_io8(sound::SOUND3CNT_L, 0x80);
    audio.write_io8(sound::SOUND3CNT_H_HI, c.soundcnt_h_hi);
    audio.write_io16(sound::SOUND3CNT_X_LO, 0x8000 | 1984);
    EXPECT_EQ(render(audio, 4).cap[0].ch3, c.expected);
  }
}

TEST(AudioWave, TwoBankModeContinuesIntoTheOtherBank) {
  GbaAudio audio;
  audio.tick(0);
  power_on(audio, 0x04);
  audio.write_io8(sound::SOUND3CNT_L, 0x00);  // bank 0 selected: writes land in bank 1 (all 15s)
  for (unsigned i = 0; i < 16; ++i) audio.write_io8(sound::WAVE_RAM_FIRST + i, 0xFF);
  audio.write_io8(sound::SOUND3CNT_L, 0xE0);  // playback, bank 1 selected, two banks
  audio.write_io8(sound::SOUND3CNT_H_HI, 1u << 5);
  audio.write_io16(sound::SOUND3CNT_X_LO, 0x8000 | 1984);
  const auto cap = render(audio, 64).cap;
  // Samples 1..31 come from bank 1 (15), 32..63 from bank 0 (zeros, level -15).
  for (std::size_t i = 0; i < 31; ++i) ASSERT_EQ(cap[i].ch3, 15) << i;
  for (std::size_t i = 31; i < 63; ++i) ASSERT_EQ(cap[i].ch3, -15) << i;
}

TEST(AudioWave, PlaybackBitGatesTheChannel) {
  GbaAudio audio;
  audio.write_io8(sound::SOUND3CNT_X_HI, 0x80);
  EXPECT_FALSE(audio.ch3.enabled) << "no restart without playback enable";
  audio.write_io8(sound::SOUND3CNT_L, 0x80);
  audio.ch3.length_counter = 0;
  audio.write_io8(sound::SOUND3CNT_X_HI, 0x80);
  EXPECT_TRUE(audio.ch3.enabled);
  EXPECT_EQ(audio.ch3.length_counter, 256);
  audio.write_io8(sound::SOUND3CNT_L, 0x00);
  EXPECT_FALSE(audio.ch3.enabled);
}

}  // namespace
}  // namespace gba
