// The clock's date and time as the game reads them through the bus: fixed start values around
// the 1970 epoch (negative values divide towards minus infinity), both hour modes, the hour
// bytes of 12-hour mode, and the host's local time as the source.
#include <gtest/gtest.h>

#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::ClockWire;
using gbavantro::testing::make_rom;
using gbavantro::testing::ScopedEnv;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kAllowedDriftSeconds = 1;  // whole-second clocks sampled at different instants

TEST(RtcEpoch, FixedStartReadsInBothHourModes) {
  const struct {
    const char* epoch;
    std::array<std::uint8_t, 7> twelve_hour;  // year, month, day, weekday, hour, minute, second
    std::uint8_t hour24;
  } cases[] = {
      {"0", {0x70, 0x01, 0x01, 4, 0x12, 0x00, 0x00}, 0x00},
      {"-1", {0x69, 0x12, 0x31, 3, 0x91, 0x59, 0x59}, 0x23},       // 1969-12-31 23:59:59, Wed
      {"  -1 s", {0x69, 0x12, 0x31, 3, 0x91, 0x59, 0x59}, 0x23},   // blanks and trailing text
      {"-86401", {0x69, 0x12, 0x30, 2, 0x91, 0x59, 0x59}, 0x23},
      {"3600", {0x70, 0x01, 0x01, 4, 0x01, 0x00, 0x00}, 0x01},
      {"43200", {0x70, 0x01, 0x01, 4, 0x92, 0x00, 0x00}, 0x12},
      {"46800", {0x70, 0x01, 0x01, 4, 0x81, 0x00, 0x00}, 0x13},
      {"+1700000000", {0x23, 0x11, 0x14, 2, 0x90, 0x13, 0x20}, 0x22},
      {"951825600", {0x00, 0x02, 0x29, 2, 0x92, 0x00, 0x00}, 0x12},  // leap day 2000, noon
      {"-62167219201", {0x99, 0x12, 0x31, 5, 0x91, 0x59, 0x59}, 0x23},  // year -1: 99
  };
  for (const auto& c : cases) {
    ScopedEnv epoch("VANTRO_RTC_EPOCH", c.epoch);
    CartBus cart(make_rom("ZVTE", true));
    ASSERT_TRUE(cart.bus().rtc.active);
    ClockWire wire(cart);
    const Bytes expected12(c.twelve_hour.begin(), c.twelve_hour.end());
    EXPECT_EQ(wire.read_datetime(), expected12) << c.epoch;
    EXPECT_EQ(wire.read_time(), Bytes(expected12.begin() + 4, expected12.end())) << c.epoch;

    wire.write_status(gbavantro::testing::kClockStatus24Hour);
    Bytes expected24 = expected12;
    expected24[4] = c.hour24;
    EXPECT_EQ(wire.read_datetime(), expected24) << c.epoch;
    EXPECT_EQ(wire.read_time(), Bytes(expected24.begin() + 4, expected24.end())) << c.epoch;

    // A fixed start stands still however much host time passes.
    cart.bus().rtc.steady_origin -= 3600;
    EXPECT_EQ(wire.read_datetime(), expected24) << c.epoch;
  }
}

TEST(RtcEpoch, LeadingDecimalDigitsOrNothing) {
  const struct {
    const char* epoch;
    bool fixed;
    std::int64_t seconds;
  } cases[] = {
      {"", false, 0}, {"-", false, 0}, {"soon", false, 0}, {"0x10", true, 0}, {"+7x", true, 7},
  };
  for (const auto& c : cases) {
    ScopedEnv epoch("VANTRO_RTC_EPOCH", c.epoch);
    const gba::GbaRtc rtc;
    EXPECT_EQ(rtc.fixed_epoch, c.fixed) << '"' << c.epoch << '"';
    EXPECT_EQ(rtc.epoch_seconds, c.seconds) << '"' << c.epoch << '"';
  }
}

std::int64_t wall_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Seconds the clock shows ahead of the host's UTC wall time, sampled right around the reading.
std::int64_t clock_lead_over_utc() {
  CartBus cart(make_rom("ZVTE", true));
  const std::int64_t before = wall_seconds();
  const std::int64_t shown = cart.bus().rtc.current_seconds();
  const std::int64_t after = wall_seconds();
  return shown - (before + after) / 2;
}

TEST(RtcHostTime, ShowsTheWallClockOfTheLocalZone) {
  // Local wall-clock fields are counted as if they were UTC: in UTC the clock shows the wall
  // time, in a zone two hours east it runs exactly two hours ahead.
  {
    ScopedEnv zone("TZ", "UTC");
    tzset();
    EXPECT_LE(std::abs(clock_lead_over_utc()), kAllowedDriftSeconds);
  }
  {
    ScopedEnv zone("TZ", "XYZ-2");
    tzset();
    EXPECT_LE(std::abs(clock_lead_over_utc() - 2 * 3600), kAllowedDriftSeconds);
  }
  tzset();
}

}  // namespace
