// The light sensor seen from the game's side of the bus: the threshold a reset latches from the
// fixed level or the host provider, counted out in rising clock edges on pin 0 until pin 3 reads
// 1, and the switches that pin the level or turn the sensor off.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::make_rom;
using gbavantro::testing::ScopedEnv;

constexpr std::uint8_t kClock = 1u << 0;
constexpr std::uint8_t kReset = 1u << 1;
constexpr std::uint8_t kDeselect = 1u << 2;  // chip select is active low
constexpr std::uint8_t kResultPin = 3;
constexpr std::uint8_t kGameDrives = 0b0111;
constexpr int kEdgeLimit = 5000;

// Resets the counter, then counts rising clock edges until the sensor reports the threshold.
int edges_until_result(CartBus& cart) {
  cart.set_pins(kReset);
  cart.set_pins(0);
  int edges = 0;
  while (((cart.pins() >> kResultPin) & 1u) == 0 && edges < kEdgeLimit) {
    cart.set_pins(kClock);
    cart.set_pins(0);
    ++edges;
  }
  return edges;
}

std::int32_t full_light(const gba::GbaSolarSensor*) { return 0x1FF; }  // low byte 255
std::int32_t no_light(const gba::GbaSolarSensor*) { return 0x100; }    // low byte 0
std::int32_t some_light(const gba::GbaSolarSensor*) { return 100; }

TEST(SolarThreshold, LevelsFromTheSwitchAndTheProvider) {
  using Provider = std::int32_t (*)(const gba::GbaSolarSensor*);
  const struct {
    const char* fixed;  // VANTRO_SOLAR_FIXED, or null for unset
    Provider provider;
    bool pinned;
    int edges;
  } cases[] = {
      {"255", nullptr, true, 0},     // full light: threshold 0, pin 3 reads 1 at once
      {"0", nullptr, true, 255},     // darkness: threshold 255
      {"0xFF", nullptr, true, 0},    // any base prefix
      {"077", some_light, true, 192},  // octal 63 wins over the provider
      {nullptr, full_light, false, 0},
      {nullptr, no_light, false, 255},
      {nullptr, some_light, false, 155},
      {nullptr, nullptr, false, 255},  // no provider and no level: darkness
      {"256", full_light, false, 0},   // out of range: ignored, the provider counts
      {"-1", full_light, false, 0},
      {"", full_light, false, 0},
      {"bright", no_light, false, 255},
  };
  for (const auto& c : cases) {
    std::optional<ScopedEnv> env;
    if (c.fixed != nullptr) env.emplace("VANTRO_SOLAR_FIXED", c.fixed);
    CartBus cart(make_rom("ZVTE", false), true);
    gba::GbaSolarSensor& solar = cart.bus().solar;
    solar.brightness = c.provider;
    cart.enable_reads();
    cart.set_direction(kGameDrives);
    const std::string label = c.fixed != nullptr ? c.fixed : "(unset)";
    EXPECT_EQ(solar.fixed, c.pinned) << label;
    EXPECT_EQ(edges_until_result(cart), c.edges) << label;
    EXPECT_EQ(solar.counter, c.edges) << label;
  }
}

TEST(SolarThreshold, ResetWithTheClockHighCountsTheFirstEdge) {
  ScopedEnv env("VANTRO_SOLAR_FIXED", "254");  // threshold 1
  CartBus cart(make_rom("ZVTE", false), true);
  cart.enable_reads();
  cart.set_direction(kGameDrives);
  cart.set_pins(kReset | kClock);
  EXPECT_EQ(cart.bus().solar.counter, 1);
  EXPECT_EQ((cart.pins() >> kResultPin) & 1u, 1u);
  cart.set_pins(kClock);  // the clock stayed high: no new edge
  EXPECT_EQ(cart.bus().solar.counter, 1);
  cart.set_pins(0);
  cart.set_pins(kClock);
  EXPECT_EQ(cart.bus().solar.counter, 2);
}

TEST(SolarThreshold, DeselectedSensorLeavesPinThreeUndriven) {
  ScopedEnv env("VANTRO_SOLAR_FIXED", "255");
  CartBus cart(make_rom("ZVTE", false), true);
  cart.enable_reads();
  cart.set_direction(kGameDrives);
  cart.set_pins(kReset);
  EXPECT_EQ((cart.pins() >> kResultPin) & 1u, 1u);
  cart.set_pins(kDeselect | kReset | kClock);
  EXPECT_EQ((cart.pins() >> kResultPin) & 1u, 0u);
  EXPECT_EQ(cart.bus().solar.counter, 0);
}

TEST(SolarSwitches, EnableLineAndOffSwitch) {
  const struct {
    bool wanted;
    const char* off;    // VANTRO_SOLAR_OFF, or null for unset
    const char* fixed;  // VANTRO_SOLAR_FIXED, or null for unset
    bool active;
    const char* line;
  } cases[] = {
      {true, nullptr, nullptr, true, "solar_sensor=ENABLED\n"},
      {true, nullptr, "128", true, "solar_sensor=ENABLED (VANTRO_SOLAR_FIXED pinned)\n"},
      {true, nullptr, "300", true, "solar_sensor=ENABLED\n"},
      {true, "", nullptr, false, ""},  // any value switches it off, even empty or "0"
      {true, "0", "128", false, ""},
      {false, nullptr, "128", false, ""},
  };
  for (const auto& c : cases) {
    std::optional<ScopedEnv> off;
    std::optional<ScopedEnv> fixed;
    if (c.off != nullptr) off.emplace("VANTRO_SOLAR_OFF", c.off);
    if (c.fixed != nullptr) fixed.emplace("VANTRO_SOLAR_FIXED", c.fixed);
    testing::internal::CaptureStdout();
    CartBus cart(make_rom("ZVTE", false), c.wanted);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(cart.bus().solar.active, c.active);
    EXPECT_EQ(cart.bus().gpio.active(), c.active);
  }
}

TEST(SolarSwitches, SwitchedOffSensorLeavesTheWindowToTheRom) {
  ScopedEnv off("VANTRO_SOLAR_OFF", "1");
  CartBus cart(make_rom("ZVTE", false), true);
  cart.enable_reads();
  cart.set_direction(kGameDrives);
  cart.set_pins(kReset);
  const auto& rom = cart.rom();
  EXPECT_EQ(cart.pins(), rom[0xC4] | rom[0xC5] << 8);
  EXPECT_FALSE(cart.bus().gpio.read_enabled);  // the writes never reached the port
}

}  // namespace
