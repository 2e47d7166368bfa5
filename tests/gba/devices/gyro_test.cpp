// The gyro seen from the game's side of the bus: samples shifted out on pin 2, the test switch
// that pins a tilt or runs the built-in sweep, and which device drives a shared pin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::make_rom;
using gbavantro::testing::ScopedEnv;

constexpr std::uint8_t kLoad = 1u << 0;
constexpr std::uint8_t kClock = 1u << 1;
constexpr std::uint8_t kDataPin = 2;
constexpr std::uint8_t kGameDrives = 0b1011;  // pins 0, 1 and 3; the gyro drives pin 2
constexpr int kSampleBits = 16;

// One sample as the game reads it: load with pin 0, then a falling clock edge per further bit.
std::uint32_t read_sample(CartBus& cart) {
  cart.set_pins(kLoad);
  std::uint32_t value = (cart.pins() >> kDataPin) & 1u;
  for (int bit = 1; bit < kSampleBits; ++bit) {
    cart.set_pins(kClock);
    cart.set_pins(0);
    value = (value << 1) | ((cart.pins() >> kDataPin) & 1u);
  }
  return value;
}

CartBus gyro_cart() {
  CartBus cart(make_rom("RZWE", false));
  cart.enable_reads();
  cart.set_direction(kGameDrives);
  return cart;
}

TEST(GyroSweep, TriangleValuesThroughThePort) {
  ScopedEnv sweep("GBAVANTRO_GYRO_TEST", "sweep");
  CartBus cart = gyro_cart();
  ASSERT_TRUE(cart.bus().gyro.sweep);
  std::vector<std::uint32_t> samples;
  for (int i = 0; i < 242; ++i) samples.push_back(read_sample(cart));

  const struct {
    int index;
    std::uint32_t value;
  } expected[] = {
      {0, 512},   {1, 533},   {2, 555},    // bottom of the triangle, 2,560 / 119 per step
      {59, 1781}, {119, 3072}, {120, 3072}, // the top is held for two samples
      {121, 3050}, {239, 512}, {240, 512},  // back down; the period is 240 samples
      {241, 533},
  };
  for (const auto& e : expected) EXPECT_EQ(samples[e.index], e.value) << "sample " << e.index;
}

TEST(GyroSweep, TestSwitchValues) {
  const struct {
    const char* value;
    bool sweep;
    std::int32_t offset;
  } cases[] = {
      {"", false, 0},          {"sweep", true, 0},      {"Sweep", false, 0},
      {"-0x10", false, -16},   {"010", false, 8},       {"99999", false, 2303},
      {"-5000", false, -1792}, {"tilt", false, 0},      {"12abc", false, 12},
  };
  for (const auto& c : cases) {
    ScopedEnv env("GBAVANTRO_GYRO_TEST", c.value);
    CartBus cart = gyro_cart();
    EXPECT_EQ(cart.bus().gyro.sweep, c.sweep) << '"' << c.value << '"';
    EXPECT_EQ(cart.bus().gyro.sample_offset, c.offset) << '"' << c.value << '"';
    if (!c.sweep) {
      EXPECT_EQ(read_sample(cart), static_cast<std::uint32_t>(1792 + c.offset)) << c.value;
    }
  }
}

TEST(GyroSweep, SwitchIgnoredWithoutAGyroCartridge) {
  ScopedEnv env("GBAVANTRO_GYRO_TEST", "sweep");
  CartBus cart(make_rom("ZVTE", false));
  EXPECT_FALSE(cart.bus().gyro.active);
  EXPECT_FALSE(cart.bus().gyro.sweep);
  EXPECT_FALSE(cart.bus().gpio.active());
  // With no active device the bus leaves the window to the ROM.
  cart.enable_reads();
  const auto& rom = cart.rom();
  EXPECT_EQ(cart.pins(), rom[0xC4] | rom[0xC5] << 8);
}

// Drives one level on every pin it is asked about.
class FixedDriver : public gba::GpioDevice {
 public:
  FixedDriver(bool on, std::int32_t level) : on_(on), level_(level) {}
  bool gpio_active() const override { return on_; }
  void gpio_write(std::uint8_t) override {}
  std::int32_t gpio_drive(std::uint8_t) const override { return level_; }

 private:
  bool on_;
  std::int32_t level_;
};

TEST(GpioAttachOrder, FirstActiveDriverOwnsThePin) {
  const struct {
    bool first_on;
    std::int32_t first, second;
    std::uint8_t reads;
  } cases[] = {
      {true, 0, 1, 0b0000},   // the first device wins even when driving 0
      {true, -1, 1, 0b1111},  // a silent first device leaves the pin to the next
      {false, 0, 1, 0b1111},  // an inactive device drives nothing
  };
  for (const auto& c : cases) {
    gba::GpioPort port;
    FixedDriver first(c.first_on, c.first);
    FixedDriver second(true, c.second);
    port.attach(&first);
    port.attach(&second);
    port.write(gba::kGpioControl, 1);
    port.write(gba::kGpioDirection, 0);
    EXPECT_EQ(port.read(gba::kGpioData), c.reads);
  }
}

}  // namespace
