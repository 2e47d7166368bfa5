/*
 * Checks that a sound unit survives being saved and loaded. busy_unit() repeats one fixed series
 * of writes and ticks, so its calls give equal states; save() turns a unit into bytes, and
 * continue_for() runs two units through the same calls so that their sound can be compared. Other
 * tests cut or patch the bytes: a payload of the wrong shape must be refused with the unit
 * untouched, while single values out of range are brought into range and the load succeeds. The
 * byte offsets below must follow any change of the payload layout.
 */
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio_rig.h"
#include "debug/snapshot/snapshot_io.h"

namespace gba {
namespace {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;
using testing::power_on;
using testing::render;

// Byte offsets inside the payload, as the format lays them out.
constexpr std::size_t kCh1DutyAt = 1;
constexpr std::size_t kCh1PhaseAt = 12;
constexpr std::size_t kCh1DutyPosAt = 16;
// The FIFO A fields are placed relative to byte 72, so the read index is at 105.
constexpr std::size_t kFifoAReadAt = 72 + 33;
constexpr std::size_t kFifoACountAt = 72 + 34;
constexpr std::size_t kFifoARemainingAt = 72 + 40;
constexpr std::size_t kPeriodAt = 202;
constexpr std::size_t kAccumulatorAt = 206;
constexpr std::size_t kRingLengthAt = 210;
// The ring's samples take two bytes each and start at 214, after the 4-byte length at 210.
constexpr std::size_t kRingWriteAt = 214 + 2 * kAudioRingSize;
constexpr std::size_t kEventMixedAt = 270 + 2 * kAudioRingSize;

// Writes the low byte first: 0x12345678 becomes 78 56 34 12.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// All four channels and FIFO A sounding, the unit some way into the tone.
std::unique_ptr<GbaAudio> busy_unit() {
  auto audio = std::make_unique<GbaAudio>();
  audio->tick(0);
  power_on(*audio, 0x0F);
  audio->write_io8(sound::SOUNDCNT_H_HI, 0x01);  // FIFO A right
  audio->write_io8(sound::SOUND1CNT_L, 0x27);    // slow downward sweep
  audio->write_io16(sound::SOUND1CNT_H_LO, 0xF380);
  audio->write_io16(sound::SOUND1CNT_X_LO, 0x8000 | 1700);
  audio->write_io16(sound::SOUND2CNT_L_LO, 0xA140);
  audio->write_io16(sound::SOUND2CNT_H_LO, 0x8000 | 1500);
  // Selecting bank 1 sends the wave RAM writes to bank 0, which the 0x80 write below then plays.
  audio->write_io8(sound::SOUND3CNT_L, 0x40);
  for (unsigned i = 0; i < 16; ++i) {
    audio->write_io8(sound::WAVE_RAM_FIRST + i, static_cast<std::uint8_t>(i * 0x1F));
  }
  audio->write_io8(sound::SOUND3CNT_L, 0x80);
  audio->write_io8(sound::SOUND3CNT_H_HI, 0x20);
  audio->write_io16(sound::SOUND3CNT_X_LO, 0x8000 | 1900);
  audio->write_io8(sound::SOUND4CNT_L_HI, 0xD2);
  audio->write_io16(sound::SOUND4CNT_H_LO, 0x8000 | 0x23);
  for (std::uint32_t w = 0; w < 6; ++w) audio->write_io32(sound::FIFO_A, 0x10203040u * (w + 1));
  render(*audio, 300);
  audio->timer_overflow(0);
  audio->tick(700);  // mid-event: one slot already due
  audio->write_io8(sound::SOUNDCNT_L_LO, 0x66);
  return audio;
}

std::vector<std::uint8_t> save(const GbaAudio& audio) {
  SnapshotWriter writer;
  audio.serialize(writer);
  return writer.buffer;
}

testing::Rendered continue_for(GbaAudio& audio) {
  // Taking a FIFO step first makes the loaded queue part of the sound being compared.
  audio.timer_overflow(0);
  return render(audio, 3000);
}

TEST(AudioState, PayloadSizes) {
  GbaAudio audio;
  // The literal pins the size of the older payload, which must still load; the constant alone
  // could drift with the fields.
  EXPECT_EQ(kAud0CoreSize, 33042u);
  EXPECT_EQ(save(audio).size(), kAud0PayloadSize);
}

TEST(AudioState, LoadedStateContinuesTheSameWaveform) {
  auto original = busy_unit();
  const auto bytes = save(*original);
  const auto expected = continue_for(*original);
  // Had either channel stopped, comparing its levels below would prove little.
  ASSERT_TRUE(original->ch3.enabled && original->ch4.enabled);

  auto restored = std::make_unique<GbaAudio>();  // a fresh machine, as after a restart
  SnapshotReader reader(bytes.data(), bytes.size());
  restored->deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_TRUE(reader.at_end());
  // Saving again also compares fields that have no effect on the sound yet.
  EXPECT_EQ(save(*restored), bytes);
  const auto again = continue_for(*restored);
  ASSERT_EQ(again.out, expected.out);
  for (std::size_t i = 0; i < expected.cap.size(); ++i) {
    ASSERT_EQ(again.cap[i].ch3, expected.cap[i].ch3) << i;
    ASSERT_EQ(again.cap[i].ch4, expected.cap[i].ch4) << i;
  }
}

TEST(AudioState, OlderPayloadWithoutChannels3And4StillLoads) {
  auto original = busy_unit();
  auto bytes = save(*original);
  bytes.resize(kAud0CoreSize);

  // A busy target shows that channels 3 and 4 are reset by the load, not merely left at their
  // power-on values.
  auto target = busy_unit();
  target->psg_output_enable[2] = {1, 0};
  target->psg_output_enable[3] = {0, 1};
  SnapshotReader reader(bytes.data(), bytes.size());
  target->deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_FALSE(target->ch3.enabled);
  EXPECT_EQ(target->ch3.length_counter, 256);
  for (std::uint8_t b : target->ch3.wave_ram) EXPECT_EQ(b, 0);
  EXPECT_FALSE(target->ch4.enabled);
  EXPECT_EQ(target->ch4.shift_register, 0x7FFF);
  EXPECT_EQ(target->psg_output_enable[2], (std::array<std::uint8_t, 2>{1, 0})) << "routing stays";
  EXPECT_EQ(target->psg_output_enable[3], (std::array<std::uint8_t, 2>{0, 1}));
  EXPECT_EQ(target->ch1.frequency, original->ch1.frequency);
  EXPECT_EQ(target->ring, original->ring);
}

TEST(AudioState, DamagedPayloadsAreRefusedAndLeaveTheUnitAsItWas) {
  const auto good = save(*busy_unit());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    auto b = good;
    // At two bytes per sample this length asks for 2 GiB, far more than the payload holds.
    put32(b, kRingLengthAt, 1u << 30);
    cases.push_back({"ring length", b});
  }
  {
    auto b = good;
    put32(b, kRingLengthAt, kAudioRingSize / 2);
    cases.push_back({"short ring length", b});
  }
  // A payload ending exactly at kAud0CoreSize is the older form, but one ending inside the trailer
  // is refused.
  cases.push_back({"cut trailer", std::vector<std::uint8_t>(good.begin(), good.end() - 10)});
  cases.push_back({"cut ring", std::vector<std::uint8_t>(good.begin(), good.begin() + 1000)});
  cases.push_back({"cut channel image", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto audio = busy_unit();
    const auto before = save(*audio);
    SnapshotReader reader(c.bytes.data(), c.bytes.size());
    audio->deserialize(reader);
    EXPECT_FALSE(reader.ok);
    EXPECT_EQ(save(*audio), before);
  }
}

TEST(AudioState, OutOfRangeFieldsAreClampedBeforeUse) {
  auto bytes = save(*busy_unit());
  bytes[kCh1DutyAt] = 9;
  bytes[kCh1DutyPosAt] = 200;
  put32(bytes, kCh1PhaseAt, 0xFFFFFFF0);
  bytes[kFifoAReadAt] = 250;
  bytes[kFifoACountAt] = 90;
  bytes[kFifoARemainingAt] = 77;
  put32(bytes, kPeriodAt, 0);
  put32(bytes, kAccumulatorAt, 0xFFFFFF00);
  put32(bytes, kRingWriteAt, 0xFFFFFFF0);
  put32(bytes, kEventMixedAt, 99);

  GbaAudio audio;
  SnapshotReader reader(bytes.data(), bytes.size());
  audio.deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(audio.ch1.duty, 3);
  EXPECT_EQ(audio.ch1.duty_pos, 7);
  // One of the eight duty positions lasts (2048 - f) x 16 cycles, and the phase must stay below
  // that.
  EXPECT_LT(audio.ch1.phase_accum, (2048u - audio.ch1.frequency) * 16);
  EXPECT_EQ(audio.fifo[0].read_index, 7);
  EXPECT_EQ(audio.fifo[0].count, 8);
  EXPECT_EQ(audio.fifo[0].bytes_remaining, 4);
  EXPECT_EQ(audio.cycles_per_sample, 512u) << "the period follows SOUNDBIAS";
  // A full accumulator is a valid state, as at power-on, so it may equal its limit; ring_write is
  // an index and must stay below the ring size.
  EXPECT_LE(audio.cycle_accumulator, kSampleEventCycles);
  EXPECT_LT(audio.ring_write, kAudioRingSize);
  EXPECT_LE(audio.event_mixed, audio.samples_per_event());
  // And it runs: every index stays inside its array (the sanitizer build checks).
  for (int i = 0; i < 16; ++i) audio.timer_overflow(0);
  render(audio, 200);
}

}  // namespace
}  // namespace gba
