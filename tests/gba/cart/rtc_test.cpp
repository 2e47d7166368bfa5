/*
 * Talks to GbaRtc over its three pins as a game would and checks the bytes that come back. RtcWire
 * turns bits into gpio_write calls: select, eight command bits, data bytes, deselect. The bit
 * order of the command decides the order of the data bits that follow. Most tests first pin the
 * clock through VANTRO_RTC_EPOCH and then call configure() on a ROM holding the tag, so that the
 * expected times are fixed. The last tests save and restore the state through a snapshot payload.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/devices/gba_rtc.h"
#include "support/scoped_env.h"

namespace {

using gba::GbaRtc;
using gbavantro::testing::ScopedEnv;

constexpr std::uint8_t kSck = 1;
constexpr std::uint8_t kSio = 2;
constexpr std::uint8_t kCs = 4;

// Drives the three pins as a game does: chip select high, then one clock pulse per bit with the
// data level set up while the clock is low.
class RtcWire {
 public:
  explicit RtcWire(GbaRtc& rtc) : rtc_(rtc) {}

  // Writing 0 first makes chip select rise even if an earlier transfer left it high, so each
  // command starts afresh.
  void select() {
    rtc_.gpio_write(0);
    rtc_.gpio_write(kCs);
  }
  void deselect() { rtc_.gpio_write(0); }

  void send_bits(const std::vector<int>& bits) {
    for (int bit : bits) pulse(bit != 0);
  }
  // A byte sent least significant bit first (the order that follows a 0110-first command).
  void send_byte_lsb(std::uint8_t byte) {
    for (int i = 0; i < 8; ++i) pulse(((byte >> i) & 1) != 0);
  }
  // Gives a meaningful byte only after a read command. The data line is held low while the clock
  // chip answers, and the first bit received becomes bit 0.
  std::uint8_t receive_byte_lsb() {
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<std::uint8_t>(byte | pulse(false) << i);
    return byte;
  }
  std::uint8_t receive_byte_msb() {
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) byte = static_cast<std::uint8_t>(byte << 1 | pulse(false));
    return byte;
  }

 private:
  // Two writes make one rising clock edge with the data already in place. The data pin is sampled
  // after that edge, so the same pulse serves for sending and receiving.
  int pulse(bool level) {
    const std::uint8_t sio = level ? kSio : 0;
    rtc_.gpio_write(kCs | sio);
    rtc_.gpio_write(kCs | sio | kSck);
    return rtc_.gpio_drive(1);
  }
  GbaRtc& rtc_;
};

// The bits are listed in sending order: the prefix 0110, three register bits and a final 1 for
// read or 0 for write. 0x65 is thus register 2, read.
const std::vector<int> kReadDateTimeMsb = {0, 1, 1, 0, 0, 1, 0, 1};  // 0x65
// The same command as 0x65 with its eight bits reversed.
const std::vector<int> kReadDateTimeLsb = {1, 0, 1, 0, 0, 1, 1, 0};  // 0xA6
const std::vector<int> kWriteDateTime = {0, 1, 1, 0, 0, 1, 0, 0};    // 0x64
const std::vector<int> kWriteStatus = {0, 1, 1, 0, 0, 0, 1, 0};      // 0x62
const std::vector<int> kResetCommand = {0, 1, 1, 0, 0, 0, 0, 0};     // 0x60

// Returns year, month, day, weekday, hour, minute and second, in BCD. It ends deselected, so calls
// can follow one another.
std::vector<std::uint8_t> read_datetime(GbaRtc& rtc) {
  RtcWire wire(rtc);
  wire.select();
  wire.send_bits(kReadDateTimeMsb);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 7; ++i) bytes.push_back(wire.receive_byte_lsb());
  wire.deselect();
  return bytes;
}

// Tests send 0x40 through this to choose 24-hour mode before they look at the hour byte.
void write_status(GbaRtc& rtc, std::uint8_t status) {
  RtcWire wire(rtc);
  wire.select();
  wire.send_bits(kWriteStatus);
  wire.send_byte_lsb(status);
  wire.deselect();
}

std::vector<std::uint8_t> rom_with_tag(bool at_end) {
  std::vector<std::uint8_t> rom(0x400, 0);
  const std::string tag = "SIIRTC_V";
  // One place is the very last eight bytes, which a scan that stops a byte early would miss; the
  // other is an odd offset, so the tag needs no alignment.
  std::copy(tag.begin(), tag.end(), rom.begin() + (at_end ? 0x400 - 8 : 0x123));
  return rom;
}

TEST(Rtc, ActiveOnlyWithTheTagAndWithoutTheOffSwitch) {
  GbaRtc rtc;
  std::vector<std::uint8_t> plain(0x400, 0);
  rtc.configure(plain.data(), plain.size());
  EXPECT_FALSE(rtc.active);
  auto rom = rom_with_tag(true);
  rtc.configure(rom.data(), rom.size());
  EXPECT_TRUE(rtc.active);
  EXPECT_TRUE(rtc.seeded);

  ScopedEnv off("VANTRO_RTC_OFF", "");
  GbaRtc switched_off;
  switched_off.configure(rom.data(), rom.size());
  EXPECT_FALSE(switched_off.active);
}

TEST(Rtc, EpochZeroReadsTheFirstOf1970InBothHourModes) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  // 1 January 1970 was a Thursday, day 4 counting from Sunday as 0. Midnight reads as 12 in
  // 12-hour mode and as 00 once 0x40 is set.
  EXPECT_EQ(read_datetime(rtc), (std::vector<std::uint8_t>{0x70, 0x01, 0x01, 4, 0x12, 0x00, 0x00}));
  write_status(rtc, 0x40);
  EXPECT_EQ(read_datetime(rtc), (std::vector<std::uint8_t>{0x70, 0x01, 0x01, 4, 0x00, 0x00, 0x00}));
}

TEST(Rtc, LastSecondOfTheDay) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "86399");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  // 86399 is 23:59:59. In 12-hour mode that is 11 in the evening, 0x11 with the PM bit 0x80 added,
  // which gives 0x91.
  EXPECT_EQ(read_datetime(rtc)[4], 0x91);
  write_status(rtc, 0x40);
  const auto bytes = read_datetime(rtc);
  EXPECT_EQ(bytes[4], 0x23);
  EXPECT_EQ(bytes[5], 0x59);
  EXPECT_EQ(bytes[6], 0x59);
}

TEST(Rtc, CommandInTheOtherBitOrderSendsDataMostSignificantBitFirst) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  RtcWire wire(rtc);
  wire.select();
  wire.send_bits(kReadDateTimeLsb);
  EXPECT_EQ(rtc.reg, GbaRtc::kRegDateTime);
  EXPECT_FALSE(rtc.msb_command);
  // The year 70 arrives top bit first, the reverse of the order after a 0110-first command.
  EXPECT_EQ(wire.receive_byte_msb(), 0x70);
  EXPECT_EQ(wire.receive_byte_msb(), 0x01);
}

TEST(Rtc, WritingADateRollsAnOverlongDayIntoTheNextMonth) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  write_status(rtc, 0x40);
  RtcWire wire(rtc);
  wire.select();
  wire.send_bits(kWriteDateTime);
  for (std::uint8_t b : {0x24, 0x02, 0x30, 0x00, 0x10, 0x00, 0x00}) wire.send_byte_lsb(b);
  wire.deselect();
  // February 2024 has 29 days, so the 30th becomes 1 March. The weekday is worked out from the
  // date: a 0 was written, and Friday, 5, is read back.
  EXPECT_EQ(read_datetime(rtc), (std::vector<std::uint8_t>{0x24, 0x03, 0x01, 5, 0x10, 0x00, 0x00}));
}

TEST(Rtc, WrittenFieldsAreClamped) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  const struct {
    std::uint8_t month, minute;
    std::uint8_t read_month, read_minute;
  } cases[] = {{0x00, 0x00, 0x01, 0x00}, {0x13, 0x75, 0x12, 0x59}};
  for (const auto& c : cases) {
    GbaRtc rtc;
    auto rom = rom_with_tag(false);
    rtc.configure(rom.data(), rom.size());
    write_status(rtc, 0x40);
    RtcWire wire(rtc);
    wire.select();
    wire.send_bits(kWriteDateTime);
    // Each constant is spelled as std::uint8_t because a braced list in a range-for needs a single
    // element type.
    for (std::uint8_t b : {std::uint8_t{0x30}, c.month, std::uint8_t{0x01}, std::uint8_t{0},
                           std::uint8_t{0x08}, c.minute, std::uint8_t{0}}) {
      wire.send_byte_lsb(b);
    }
    wire.deselect();
    const auto bytes = read_datetime(rtc);
    EXPECT_EQ(bytes[1], c.read_month);
    EXPECT_EQ(bytes[5], c.read_minute);
  }
}

TEST(Rtc, ResetCommandClearsStatusAndOffset) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  write_status(rtc, 0x40);
  rtc.offset_seconds = 1000;
  RtcWire wire(rtc);
  wire.select();
  // This command carries no data bytes; the eight bits alone clear the state.
  wire.send_bits(kResetCommand);
  wire.deselect();
  EXPECT_EQ(rtc.status, 0);
  EXPECT_EQ(rtc.offset_seconds, 0);
}

TEST(Rtc, CalendarRoundTrip) {
  const GbaRtc rtc;
  // Besides 0 and the leap day, the values are the second before 1970, the last second of 2099 and
  // the first of year 1. Negative times need division that rounds down, or -1 would fall on 1
  // January 1970.
  for (const std::int64_t seconds : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{951782400},
                                     std::int64_t{4102444799}, std::int64_t{-62135596800}}) {
    EXPECT_EQ(rtc.linear_seconds(rtc.civil_from_seconds(seconds)), seconds) << seconds;
  }
  const GbaRtc::Civil leap = rtc.civil_from_seconds(951782400);  // 2000-02-29
  EXPECT_EQ(leap.year, 2000);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
  EXPECT_EQ(leap.weekday, 2);
  EXPECT_EQ(rtc.civil_from_seconds(-1).weekday, 3);  // 1969-12-31, a Wednesday
}

TEST(Rtc, PayloadIs42BytesAndRestoresTheClockValue) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "1000");
  GbaRtc rtc;
  auto rom = rom_with_tag(false);
  rtc.configure(rom.data(), rom.size());
  rtc.offset_seconds = 500;
  rtc.status = 0x40;
  gbavantro::debug::SnapshotWriter writer;
  rtc.serialize(writer);
  ASSERT_EQ(writer.buffer.size(), gba::kRtcPayloadSize);

  GbaRtc copy;
  gbavantro::debug::SnapshotReader reader(writer.buffer.data(), writer.buffer.size());
  copy.deserialize(reader);
  EXPECT_TRUE(reader.ok);
  EXPECT_TRUE(reader.at_end());
  // The payload holds the time already summed: 1000 + 500 comes back as a base of 1500 with an
  // offset of 0. The copy was never configured, so its active flag comes from the payload too.
  EXPECT_EQ(copy.current_seconds(), 1500);
  EXPECT_EQ(copy.offset_seconds, 0);
  EXPECT_EQ(copy.status, 0x40);
  EXPECT_TRUE(copy.active);
}

TEST(Rtc, UnseededClockSavesAReproduciblePayload) {
  GbaRtc a;
  GbaRtc b;
  gbavantro::debug::SnapshotWriter wa;
  gbavantro::debug::SnapshotWriter wb;
  a.serialize(wa);
  b.serialize(wb);
  EXPECT_EQ(wa.buffer, wb.buffer);
  // Before configure() the clock has no base, and the payload is all zero bytes, with nothing
  // taken from the host's time.
  EXPECT_EQ(wa.buffer, std::vector<std::uint8_t>(gba::kRtcPayloadSize, 0));
}

TEST(Rtc, RestoredIndexesStayInsideTheDataBytes) {
  std::vector<std::uint8_t> bytes(gba::kRtcPayloadSize, 0xFF);
  GbaRtc rtc;
  gbavantro::debug::SnapshotReader reader(bytes.data(), bytes.size());
  rtc.deserialize(reader);
  // The reader reports failure, yet the indexes must still be usable, since later pin writes rely
  // on them to address the seven data bytes.
  EXPECT_FALSE(reader.ok);
  EXPECT_LE(rtc.byte_index, 7u);
  EXPECT_LE(rtc.byte_count, 7u);
  EXPECT_LT(rtc.bit_index, 8);
  // Counting through all eight pin patterns gives rising clock edges with chip select high, at 5
  // and 7, and drops the select at the start of each round.
  for (int i = 0; i < 200; ++i) rtc.gpio_write(static_cast<std::uint8_t>(i & 7));
}

}  // namespace
