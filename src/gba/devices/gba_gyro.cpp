/*
 * Turns a tilt offset into a 16-bit word and shifts it out over the serial pins. configure()
 * clears the state and enables the device for the listed game codes. After that gpio_write()
 * drives everything: it calls capture_sample() while the load pin is high and leaves the current
 * bit in output_bit, where gpio_drive() picks it up.
 */
#include "gba/devices/gba_gyro.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/env_switch.h"

namespace gba {

namespace {

constexpr std::uint8_t kPinLoad = 1u << 0;
constexpr std::uint8_t kPinClock = 1u << 1;
constexpr std::uint8_t kPinData = 2;
constexpr std::uint8_t kPinSpare = 1u << 3;
constexpr std::uint64_t kMinRomForCode = 0xB0;  // the game code ends at 0xB0
constexpr std::uint32_t kGameCodeOffset = 0xAC;
constexpr std::uint32_t kGameCodeLength = 4;
constexpr const char* kGyroGameCodes[] = {"RZWJ", "RZWE", "RZWP"};
constexpr std::uint16_t kShiftTopBit = 0x8000;

}  // namespace

void GbaGyro::configure(const std::uint8_t* rom, std::uint64_t size) {
  sample_offset = 0;
  sweep_count = 0;
  last_clock = false;
  output_valid = false;
  output_bit = 0;
  pin3_level = false;
  sweep = false;
  shift = 0;
  active = false;
  if (rom == nullptr || size < kMinRomForCode) return;
  for (const char* code : kGyroGameCodes) {
    if (std::memcmp(rom + kGameCodeOffset, code, kGameCodeLength) == 0) active = true;
  }
  if (!active) return;

  // Test switch: "sweep" for the built-in triangle, otherwise a fixed tilt in any base.
  const auto test = gbavantro::env::value("GBAVANTRO_GYRO_TEST");
  if (!test || test->empty()) return;
  if (*test == "sweep") {
    sweep = true;
    return;
  }
  // Clamped as long long before narrowing, so a huge number ends at a limit instead of wrapping.
  // Text without digits gives offset 0.
  set_sample_offset(static_cast<std::int32_t>(std::clamp<long long>(
      std::strtoll(test->c_str(), nullptr, 0), kGyroOffsetMin, kGyroOffsetMax)));
}

void GbaGyro::set_sample_offset(std::int32_t offset) {
  sample_offset = std::clamp(offset, kGyroOffsetMin, kGyroOffsetMax);
}

void GbaGyro::capture_sample() {
  if (!sweep) {
    // The offset limits keep this sum in 0..4095, so the top four bits sent are zero.
    shift = static_cast<std::uint16_t>(kGyroCentre + sample_offset);
    return;
  }
  const std::uint32_t p = sweep_count % kGyroSweepPeriod;
  ++sweep_count;
  const std::int32_t v =
      static_cast<std::int32_t>(p < kGyroSweepHalf ? p : kGyroSweepPeriod - 1 - p);
  // Step 0 gives 1792 + 0 - 1280 = 512, step 119 gives 1792 + 2560 - 1280 = 3072, and step 120
  // mirrors 119.
  shift = static_cast<std::uint16_t>(kGyroCentre + v * kGyroSweepSpan / kGyroSweepSteps -
                                     kGyroSweepLow);
}

void GbaGyro::gpio_write(std::uint8_t pins) {
  const bool clock = (pins & kPinClock) != 0;
  const bool falling_clock = last_clock && !clock;
  // Load acts by level, not edge: each write with it high captures again and puts out bit 15. The
  // first falling clock with load low then gives bit 14.
  if ((pins & kPinLoad) != 0) capture_sample();
  if ((pins & kPinLoad) != 0 || falling_clock) {
    output_bit = (shift & kShiftTopBit) != 0 ? 1 : 0;
    shift = static_cast<std::uint16_t>(shift << 1);
    output_valid = true;
  }
  last_clock = clock;
  pin3_level = (pins & kPinSpare) != 0;
}

std::int32_t GbaGyro::gpio_drive(std::uint8_t pin) const {
  if (pin == kPinData && output_valid) return output_bit;
  return -1;
}

}  // namespace gba
