/*
 * Exercises GpioPort with a recording fake, then drives the gyro and solar devices directly
 * through their pin calls. A write to the port's data register reaches the active devices through
 * gpio_write, and the port then samples gpio_drive for its input pins. The gyro shifts a sample
 * out on pin 2, and the solar sensor raises pin 3 once its counter reaches a threshold.
 * Environment variables can override the readings of both at configure(), so a ScopedEnv has to
 * exist before that call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/devices/gba_gpio.h"
#include "gba/devices/gba_gyro.h"
#include "gba/devices/gba_solar.h"
#include "support/scoped_env.h"

namespace {

using gba::GpioPort;
using gbavantro::testing::ScopedEnv;

// Drives fixed levels on chosen pins and records what it is written.
class FakeDevice : public gba::GpioDevice {
 public:
  bool on = true;
  // A level of -1 means the device does not drive that pin, so a fresh fake leaves all four alone.
  std::int32_t levels[4] = {-1, -1, -1, -1};
  std::vector<std::uint8_t> writes;

  bool gpio_active() const override { return on; }
  void gpio_write(std::uint8_t pins) override { writes.push_back(pins); }
  std::int32_t gpio_drive(std::uint8_t pin) const override { return levels[pin]; }
};

TEST(GpioPort, AttachTakesAtMostFourDistinctDevices) {
  GpioPort port;
  FakeDevice devices[5];
  port.attach(nullptr);
  port.attach(&devices[0]);
  port.attach(&devices[0]);
  // The first device is already attached and is skipped, the next three fill the port, and the
  // fifth finds no slot and is dropped.
  for (auto& d : devices) port.attach(&d);
  EXPECT_EQ(port.device_count, 4);
  EXPECT_EQ(port.devices[3], &devices[3]);
}

TEST(GpioPort, ActiveOnlyWithAnActiveDevice) {
  GpioPort port;
  FakeDevice device;
  device.on = false;
  port.attach(&device);
  EXPECT_FALSE(port.active());
  port.write(gba::kGpioData, 0xF);
  EXPECT_TRUE(device.writes.empty());  // inactive devices get no pin writes
  device.on = true;
  // Activity is asked of the device at each call, so switching it on needs no second attach.
  EXPECT_TRUE(port.active());
}

TEST(GpioPort, RegistersReadBackOnlyWhenEnabled) {
  GpioPort port;
  FakeDevice device;
  port.attach(&device);
  port.write(gba::kGpioDirection, 0xFF);
  port.write(gba::kGpioData, 0xFA);
  EXPECT_EQ(port.read(gba::kGpioData), 0);
  EXPECT_EQ(port.read(gba::kGpioControl), 0);
  port.write(gba::kGpioControl, 1);
  EXPECT_TRUE(port.read_enabled);
  EXPECT_EQ(port.read(gba::kGpioData), 0xA);
  EXPECT_EQ(port.read(gba::kGpioDirection), 0xF);
  EXPECT_EQ(port.read(gba::kGpioControl), 1);
  EXPECT_EQ(port.read(0xC5), 0);
  // The direction and control writes stay inside the port; the data write alone reaches the
  // device, cut to its low four bits.
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0], 0xA);
}

TEST(GpioPort, InputPinsReadWhatTheDevicesDriveAtTheLastWrite) {
  GpioPort port;
  FakeDevice silent;
  FakeDevice driver;
  driver.levels[1] = 0;
  driver.levels[3] = 0;
  driver.levels[2] = 1;  // pin 2 is an output: the game's level wins
  port.attach(&silent);
  port.attach(&driver);
  port.write(gba::kGpioControl, 1);
  port.write(gba::kGpioDirection, 0b0101);
  port.write(gba::kGpioData, 0b1111);
  // A direction bit of 1 makes the pin an output. Pins 0 and 2 return the written 1s, and pins 1
  // and 3 return the driver's 0s; the silent device, though attached first, does not hide them.
  EXPECT_EQ(port.read(gba::kGpioData), 0b0101);

  driver.levels[3] = 1;
  EXPECT_EQ(port.read(gba::kGpioData), 0b0101);  // sampled at writes, not at reads
  port.write(gba::kGpioData, 0b1111);
  EXPECT_EQ(port.read(gba::kGpioData), 0b1101);
}

std::vector<std::uint8_t> rom_with_code(const char* code) {
  std::vector<std::uint8_t> rom(0x200, 0);
  for (int i = 0; i < 4; ++i) rom[0xAC + i] = static_cast<std::uint8_t>(code[i]);
  return rom;
}

TEST(Gyro, RecognisedByGameCodeOnly) {
  gba::GbaGyro gyro;
  auto rom = rom_with_code("RZWE");
  gyro.configure(rom.data(), rom.size());
  EXPECT_TRUE(gyro.active);
  // The code fills 0xAC to 0xAF, so 0xAF bytes cut off its last letter, and configuring again
  // clears the earlier match.
  gyro.configure(rom.data(), 0xAF);
  EXPECT_FALSE(gyro.active);
  rom = rom_with_code("ZVTE");
  gyro.configure(rom.data(), rom.size());
  EXPECT_FALSE(gyro.active);
}

TEST(Gyro, ShiftsTheSampleOutMostSignificantBitFirst) {
  gba::GbaGyro gyro;
  auto rom = rom_with_code("RZWJ");
  gyro.configure(rom.data(), rom.size());
  EXPECT_EQ(gyro.gpio_drive(2), -1);
  gyro.gpio_write(0b0011);  // load with the clock high
  std::uint32_t value = static_cast<std::uint32_t>(gyro.gpio_drive(2));
  // The load already puts the top bit on the pin, so 15 falling edges bring out the rest of the
  // 16.
  for (int i = 0; i < 15; ++i) {
    gyro.gpio_write(0b0000);  // falling edge
    value = (value << 1) | static_cast<std::uint32_t>(gyro.gpio_drive(2));
    gyro.gpio_write(0b0010);
  }
  EXPECT_EQ(value, 0x0700u);
  gyro.gpio_write(0b0000);
  EXPECT_EQ(gyro.gpio_drive(2), 0);
}

TEST(Gyro, OffsetClampAndSweep) {
  gba::GbaGyro gyro;
  // The resting sample is 0x0700, or 1792. The limits keep the sum within 12 bits: 1792 + 2303 is
  // 4095 and 1792 - 1792 is 0.
  gyro.set_sample_offset(5000);
  EXPECT_EQ(gyro.sample_offset, 2303);
  gyro.set_sample_offset(-5000);
  EXPECT_EQ(gyro.sample_offset, -1792);

  gyro.sweep = true;
  std::vector<std::uint16_t> samples;
  for (int i = 0; i < 122; ++i) {
    gyro.capture_sample();
    samples.push_back(gyro.shift);
  }
  // The climb covers 2560 in 119 steps of about 21.5, hence 533 after 512, and the peak of 3072 is
  // given twice. The offset of -1792 set above does not shift the sweep.
  EXPECT_EQ(samples[0], 512);
  EXPECT_EQ(samples[1], 533);
  EXPECT_EQ(samples[119], 3072);
  EXPECT_EQ(samples[120], 3072);
}

TEST(Gyro, TestSwitchSetsAFixedTiltInAnyBase) {
  gba::GbaGyro gyro;
  auto rom = rom_with_code("RZWP");
  {
    ScopedEnv env("GBAVANTRO_GYRO_TEST", "0x100");
    gyro.configure(rom.data(), rom.size());
    EXPECT_EQ(gyro.sample_offset, 0x100);
  }
  {
    ScopedEnv env("GBAVANTRO_GYRO_TEST", "sweep");
    gyro.configure(rom.data(), rom.size());
    EXPECT_TRUE(gyro.sweep);
  }
}

std::int32_t dim_light(const gba::GbaSolarSensor*) { return 0x1F0; }  // only the low byte counts

TEST(Solar, FixedFullLightReadsOneRightAfterReset) {
  ScopedEnv env("VANTRO_SOLAR_FIXED", "255");
  gba::GbaSolarSensor solar;
  solar.configure(true);
  ASSERT_TRUE(solar.fixed);
  solar.gpio_write(0b0010);  // reset, selected (pin 2 low)
  EXPECT_EQ(solar.threshold, 0);
  EXPECT_EQ(solar.gpio_drive(3), 1);
}

TEST(Solar, DarknessNeeds255RisingEdges) {
  gba::GbaSolarSensor solar;
  solar.configure(true);
  solar.gpio_write(0b0010);
  solar.gpio_write(0b0000);
  int edges = 0;
  // With no light the threshold is 255. The limit of 1000 ends the loop if the pin stays low.
  while (solar.gpio_drive(3) == 0 && edges < 1000) {
    solar.gpio_write(0b0001);
    solar.gpio_write(0b0000);
    ++edges;
  }
  EXPECT_EQ(edges, 255);
}

TEST(Solar, ProviderLevelSetsTheThreshold) {
  gba::GbaSolarSensor solar;
  solar.configure(true);
  solar.brightness = dim_light;
  // The low byte of 0x1F0 is 0xF0, or 240, which leaves a threshold of 15: more light means fewer
  // clock edges.
  EXPECT_EQ(solar.sample_threshold(), 255 - 0xF0);
}

TEST(Solar, DeselectedSensorChangesNothingButSelection) {
  gba::GbaSolarSensor solar;
  solar.configure(true);
  solar.gpio_write(0b0010);
  // Pin 2 high deselects the sensor, so the clock edge on pin 0 in the same write is not counted.
  solar.gpio_write(0b0111);
  EXPECT_FALSE(solar.selected);
  EXPECT_EQ(solar.counter, 0);
  EXPECT_EQ(solar.gpio_drive(3), -1);
}

TEST(Solar, CounterWrapsAt4096) {
  gba::GbaSolarSensor solar;
  solar.configure(true);
  solar.counter = 4095;
  // Setting the counter and this flag by hand saves the reset and 4095 clock pulses.
  solar.counting = true;
  solar.gpio_write(0b0001);
  EXPECT_EQ(solar.counter, 0);
}

TEST(Solar, OffSwitchWinsEvenWhenEmpty) {
  ScopedEnv env("VANTRO_SOLAR_OFF", "");
  gba::GbaSolarSensor solar;
  solar.configure(true);
  EXPECT_FALSE(solar.active);
}

}  // namespace
