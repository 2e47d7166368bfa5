// The watchdog's progress marks and its one-time trip, on a clock the test moves.
#include <gtest/gtest.h>

#include "runtime/diagnostics/hang_watchdog.h"

namespace gbavantro {
namespace {

using Clock = HangWatchdog::Clock;
constexpr std::uint64_t kChecksPerClockRead = 1u << 20;

Clock::time_point g_now{};
Clock::time_point fake_now() { return g_now; }

class Watchdog : public ::testing::Test {
 protected:
  void SetUp() override { g_now = Clock::time_point{} + std::chrono::hours(1); }
  static void pass(std::chrono::nanoseconds d) { g_now += d; }
  // Runs n checks without progress; returns how many of them asked for the dump.
  static int spin(HangWatchdog& wd, std::uint64_t n, std::uint64_t progress = 0, std::uint64_t vblanks = 0) {
    int trips = 0;
    for (std::uint64_t i = 0; i < n; ++i) trips += wd.check(false, progress, vblanks) ? 1 : 0;
    return trips;
  }
};

TEST_F(Watchdog, TripsOnTheClockReadAfterTheLimitAndOnlyOnce) {
  HangWatchdog wd(true, 4, 0, fake_now);
  pass(std::chrono::seconds(4));
  EXPECT_EQ(spin(wd, kChecksPerClockRead - 1), 0);
  EXPECT_TRUE(wd.check(false, 0, 0));
  EXPECT_TRUE(wd.tripped());
  pass(std::chrono::seconds(60));
  EXPECT_EQ(spin(wd, 3 * kChecksPerClockRead), 0);  // a second hang in the same run: no new dump
}

TEST_F(Watchdog, WholeSecondsCount) {
  HangWatchdog wd(true, 4, 0, fake_now);
  pass(std::chrono::seconds(4) - std::chrono::nanoseconds(1));
  EXPECT_EQ(spin(wd, 2 * kChecksPerClockRead), 0);
  pass(std::chrono::nanoseconds(1));
  EXPECT_EQ(spin(wd, kChecksPerClockRead), 1);
}

TEST_F(Watchdog, AGuestThatHaltsEveryFrameNeverTrips) {
  HangWatchdog wd(true, 1, 0, fake_now);
  for (int frame = 0; frame < 20; ++frame) {
    EXPECT_EQ(spin(wd, kChecksPerClockRead), 0);
    pass(std::chrono::milliseconds(900));
    EXPECT_FALSE(wd.check(true, 0, 0));
  }
  EXPECT_FALSE(wd.tripped());
}

TEST_F(Watchdog, IdleSkipsAcrossANewVBlankCountAsProgress) {
  HangWatchdog wd(true, 1, 0, fake_now);
  pass(std::chrono::seconds(2));
  EXPECT_FALSE(wd.check(false, 1, 1));  // progress: marks move, the stall starts again
  EXPECT_EQ(spin(wd, kChecksPerClockRead, 1, 1), 0);
  pass(std::chrono::seconds(2));
  // Skips without a new VBlank, or a new VBlank without skips, are no progress.
  EXPECT_EQ(spin(wd, kChecksPerClockRead - 2, 2, 1), 0);
  EXPECT_FALSE(wd.check(false, 1, 2));
  EXPECT_TRUE(wd.check(false, 1, 2));
}

TEST_F(Watchdog, OffMeansNothing) {
  HangWatchdog wd(false, 1, 0, fake_now);
  pass(std::chrono::hours(1));
  EXPECT_EQ(spin(wd, 2 * kChecksPerClockRead), 0);
  EXPECT_FALSE(wd.tripped());
}

TEST(HangSeconds, UnsetZeroNegativeOrJunkGiveFour) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {{nullptr, 4}, {"", 4}, {"0", 4}, {"-3", 4}, {"abc", 4}, {"1", 1}, {"10", 10}, {"7s", 7}};
  for (const auto& c : cases) EXPECT_EQ(hang_seconds_from_text(c.text), c.seconds) << (c.text ? c.text : "unset");
}

TEST(HangWatchdogSwitch, OffWithoutTheSwitch) {
  // This executable runs without GBAVANTRO_HANG_WATCHDOG.
  EXPECT_FALSE(HangWatchdog::from_environment(0).on());
}

}  // namespace
}  // namespace gbavantro
