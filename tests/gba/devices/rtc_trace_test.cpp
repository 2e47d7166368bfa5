// The clock's trace lines on standard error, byte for byte: one per decoded command and one per
// date or time the game sets. Only the VANTRO_TRACE_RTC switch turns them on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::ClockWire;
using gbavantro::testing::make_rom;
using gbavantro::testing::ScopedEnv;

constexpr std::uint8_t kReadDateTimeOtherOrder = 0xA6;  // 0x65 sent last bit first
constexpr std::uint8_t kReadRegister5 = 0x6B;
constexpr std::uint8_t kReadRegister0 = 0x61;

// A session touching every kind of command, with the clock standing at the epoch.
std::string traced_session() {
  CartBus cart(make_rom("ZVTE", true));
  ClockWire wire(cart);
  testing::internal::CaptureStderr();
  wire.read_datetime();
  wire.read(kReadDateTimeOtherOrder, 7);
  wire.write_status(gbavantro::testing::kClockStatus24Hour);
  wire.write(gbavantro::testing::kClockWriteDateTime, {0x24, 0x02, 0x30, 0x06, 0x10, 0x00, 0x00});
  wire.write(gbavantro::testing::kClockWriteTime, {0x23, 0x59, 0x59});
  wire.read(kReadRegister5, 1);
  wire.write(gbavantro::testing::kClockReset, {});
  wire.read(kReadRegister0, 1);
  return testing::internal::GetCapturedStderr();
}

TEST(RtcTrace, LinesForEveryCommandAndClockSetting) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  ScopedEnv trace("VANTRO_TRACE_RTC", "");  // present is enough, even empty
  // The written 30 February is printed as written; the offset is that of 2024-03-01 10:00:00.
  // Setting the time keeps the date the clock now shows.
  EXPECT_EQ(traced_session(),
            "rtc: cmd reg=2 read len=7 msb\n"
            "rtc: cmd reg=2 read len=7 lsb\n"
            "rtc: cmd reg=1 write len=1 msb\n"
            "rtc: cmd reg=2 write len=7 msb\n"
            "rtc: clock set to 2024-02-30 10:00:00 (offset 1709287200 s)\n"
            "rtc: cmd reg=3 write len=3 msb\n"
            "rtc: clock set to 2024-03-01 23:59:59 (offset 1709337599 s)\n"
            "rtc: cmd reg=5 read len=0 msb\n"
            "rtc: cmd reg=0 write len=0 msb\n"
            "rtc: cmd reg=0 read len=0 msb\n");
}

TEST(RtcTrace, NegativeOffsetAndYearPadding) {
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "4102444800");  // 2100-01-01 00:00:00
  ScopedEnv trace("VANTRO_TRACE_RTC", "0");
  CartBus cart(make_rom("ZVTE", true));
  ClockWire wire(cart);
  wire.write_status(gbavantro::testing::kClockStatus24Hour);
  testing::internal::CaptureStderr();
  wire.write(gbavantro::testing::kClockWriteDateTime, {0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "rtc: cmd reg=2 write len=7 msb\n"
            "rtc: clock set to 2000-01-01 00:00:00 (offset -3155760000 s)\n");
}

TEST(RtcTrace, SilentWithoutTheSwitch) {
  unsetenv("VANTRO_TRACE_RTC");
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  EXPECT_EQ(traced_session(), "");
}

}  // namespace
