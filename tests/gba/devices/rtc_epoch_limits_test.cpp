// Fixed clock starts at the limits of 64-bit integers: a start beyond about 31,000 years either
// way is held at ±10^12 seconds, as a restored state's clock is, so reading, setting and saving
// the clock never overflow. Runs under the undefined-behaviour sanitizer too.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::ClockWire;
using gbavantro::testing::make_rom;
using gbavantro::testing::ScopedEnv;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kLimit = 1'000'000'000'000;
// In 24-hour mode: year, month, day, weekday, hour, minute, second.
const Bytes kAtUpperLimit = {0x58, 0x09, 0x27, 5, 0x01, 0x46, 0x40};  // 33658-09-27 01:46:40, Friday
const Bytes kAtLowerLimit = {0x81, 0x04, 0x05, 2, 0x22, 0x13, 0x20};  // -29719-04-05 22:13:20, Tuesday
const Bytes kGameTime = {0x24, 0x03, 0x01, 5, 0x10, 0x00, 0x00};     // 2024-03-01 10:00:00, Friday

std::int64_t saved_clock_seconds(gba::GbaBus& bus) {
  gbavantro::debug::SnapshotWriter writer;
  bus.rtc.serialize(writer);
  const Bytes& b = writer.buffer;
  // The clock value is the u64 before the payload's last byte (the seeded flag).
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t{b[b.size() - 9 + i]} << (8 * i);
  return static_cast<std::int64_t>(v);
}

TEST(RtcEpochLimits, ExtremeStartsAreHeldAtTheStateLimit) {
  const struct {
    const char* epoch;
    std::int64_t seconds;
    const Bytes* shown;  // null: an ordinary date, not checked here
  } cases[] = {
      {"-9223372036854775808", -kLimit, &kAtLowerLimit},
      {"9223372036854775807", kLimit, &kAtUpperLimit},
      {"-9223372036854775807", -kLimit, &kAtLowerLimit},
      {"-99999999999999999999999", -kLimit, &kAtLowerLimit},  // past what strtoll holds
      {"+99999999999999999999999", kLimit, &kAtUpperLimit},
      {"  -1000000000001 s", -kLimit, &kAtLowerLimit},
      {"1000000000001", kLimit, &kAtUpperLimit},
      {"-1000000000000", -kLimit, &kAtLowerLimit},  // the limits themselves stay
      {"1000000000000", kLimit, &kAtUpperLimit},
      {"999999999999", kLimit - 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.epoch);
    ScopedEnv epoch("VANTRO_RTC_EPOCH", c.epoch);
    CartBus cart(make_rom("ZVTE", true));
    gba::GbaRtc& rtc = cart.bus().rtc;
    ASSERT_TRUE(rtc.active);
    EXPECT_TRUE(rtc.fixed_epoch);
    EXPECT_EQ(rtc.epoch_seconds, c.seconds);
    EXPECT_EQ(rtc.current_seconds(), c.seconds);
    EXPECT_EQ(saved_clock_seconds(cart.bus()), c.seconds);

    ClockWire wire(cart);
    wire.write_status(gbavantro::testing::kClockStatus24Hour);
    if (c.shown != nullptr) {
      EXPECT_EQ(wire.read_datetime(), *c.shown);
    }

    // The game sets its own date and time: the offset from the held start fits, and the clock
    // shows the game's time from then on, in a saved state too.
    wire.write(gbavantro::testing::kClockWriteDateTime, kGameTime);
    EXPECT_EQ(wire.read_datetime(), kGameTime);
    EXPECT_EQ(saved_clock_seconds(cart.bus()), rtc.linear_seconds(rtc.now()));
    wire.write(gbavantro::testing::kClockWriteTime, {0x23, 0x59, 0x59});
    EXPECT_EQ(wire.read_time(), (Bytes{0x23, 0x59, 0x59}));
  }
}

TEST(RtcEpochLimits, TextWithoutDigitsKeepsTheHostClock) {
  for (const char* text : {"", " ", "-", "+", " +", "x9223372036854775807"}) {
    SCOPED_TRACE(text);
    ScopedEnv epoch("VANTRO_RTC_EPOCH", text);
    const gba::GbaRtc rtc;
    EXPECT_FALSE(rtc.fixed_epoch);
    EXPECT_EQ(rtc.epoch_seconds, 0);
  }
}

}  // namespace
