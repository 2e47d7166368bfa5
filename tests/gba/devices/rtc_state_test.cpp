// The clock inside the bus's state payload: a state saved after the game set the clock and
// loaded into a freshly started machine shows the game's time, then counts on with host time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::ClockWire;
using gbavantro::testing::make_rom;
using Bytes = std::vector<std::uint8_t>;

std::int64_t monotonic_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The game sets 30 February 2024, 10:00:00 in 24-hour mode; the clock rolls it to 1 March.
void set_game_time(CartBus& cart) {
  ClockWire wire(cart);
  wire.write_status(gbavantro::testing::kClockStatus24Hour);
  wire.write(gbavantro::testing::kClockWriteDateTime, {0x24, 0x02, 0x30, 0x00, 0x10, 0x00, 0x00});
}

Bytes save_bus(gba::GbaBus& bus) {
  gbavantro::debug::SnapshotWriter writer;
  bus.serialize(writer);
  return writer.buffer;
}

TEST(RtcState, LoadedStateKeepsTheGameTimeAndCountsOn) {
  CartBus saved(make_rom("ZVTE", true));  // host time: no fixed start
  ASSERT_FALSE(saved.bus().rtc.fixed_epoch);
  set_game_time(saved);
  ASSERT_NE(saved.bus().rtc.offset_seconds, 0);
  const Bytes state = save_bus(saved.bus());
  ASSERT_EQ(state.size(), gba::GbaBus::kSnapshotSize);

  CartBus loaded(make_rom("ZVTE", true));  // a new run: the clock shows host time again
  ClockWire wire(loaded);
  wire.write_status(gbavantro::testing::kClockStatus24Hour);
  EXPECT_NE(wire.read_datetime()[0], 0x24);

  const std::int64_t before = monotonic_seconds();
  gbavantro::debug::SnapshotReader reader(state.data(), state.size());
  loaded.bus().deserialize(reader);
  const std::int64_t after = monotonic_seconds();
  ASSERT_TRUE(reader.ok);
  ASSERT_TRUE(reader.at_end());
  gba::GbaRtc& rtc = loaded.bus().rtc;
  EXPECT_EQ(rtc.offset_seconds, 0);
  EXPECT_GE(rtc.steady_origin, before);
  EXPECT_LE(rtc.steady_origin, after);

  // Status (24-hour mode) came with the state. Host time may have ticked once since the game
  // set the clock.
  Bytes shown = wire.read_datetime();
  EXPECT_EQ(Bytes(shown.begin(), shown.begin() + 6), (Bytes{0x24, 0x03, 0x01, 5, 0x10, 0x00}));
  EXPECT_LE(shown[6], 0x01);

  // A minute of host time later the clock has moved on by a minute.
  rtc.steady_origin -= 60;
  shown = wire.read_datetime();
  EXPECT_EQ(Bytes(shown.begin(), shown.begin() + 6), (Bytes{0x24, 0x03, 0x01, 5, 0x10, 0x01}));
  EXPECT_LE(shown[6], 0x01);
}

TEST(RtcState, FixedStartResumesFromTheSavedValue) {
  gbavantro::testing::ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  CartBus saved(make_rom("ZVTE", true));
  set_game_time(saved);
  const Bytes state = save_bus(saved.bus());

  CartBus loaded(make_rom("ZVTE", true));
  gbavantro::debug::SnapshotReader reader(state.data(), state.size());
  loaded.bus().deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(save_bus(loaded.bus()), state);  // saving again gives the same bytes
  ClockWire wire(loaded);
  EXPECT_EQ(wire.read_datetime(), (Bytes{0x24, 0x03, 0x01, 5, 0x10, 0x00, 0x00}));
}

TEST(RtcState, EmulatedClockContinuesFromTheSavedValue) {
  gba::GbaRtc rtc;
  rtc.active = true;
  rtc.set_emulated_clock(1000, 5 * gba::kRtcCyclesPerSecond);
  rtc.offset_seconds = 20;
  ASSERT_EQ(rtc.current_seconds(), 1025);
  gbavantro::debug::SnapshotWriter writer;
  rtc.serialize(writer);

  // Loaded into the same run: the cycle count stays, and must not be counted a second time.
  gbavantro::debug::SnapshotReader reader(writer.buffer.data(), writer.buffer.size());
  rtc.deserialize(reader);
  ASSERT_TRUE(reader.ok);
  EXPECT_EQ(rtc.current_seconds(), 1025);
  rtc.advance_emulated_clock(static_cast<std::uint32_t>(gba::kRtcCyclesPerSecond));
  EXPECT_EQ(rtc.current_seconds(), 1026);
}

}  // namespace
