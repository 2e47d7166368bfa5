// The gyro sensor of the tilt cartridges: pin 0 high loads a sample, pin 1 is the serial clock,
// pin 2 carries the sample to the game most significant bit first, pin 3 is only recorded.
#pragma once

#include <cstdint>

#include "gba/devices/gba_gpio.h"

namespace gba {

inline constexpr std::int32_t kGyroCentre = 1792;
inline constexpr std::int32_t kGyroOffsetMin = -1792;
inline constexpr std::int32_t kGyroOffsetMax = 2303;
// Sweep test mode: a triangle from 512 to 3,072 and back over 240 samples.
inline constexpr std::uint32_t kGyroSweepPeriod = 240;
inline constexpr std::uint32_t kGyroSweepHalf = 120;
inline constexpr std::int32_t kGyroSweepSpan = 2560;
inline constexpr std::int32_t kGyroSweepSteps = 119;
inline constexpr std::int32_t kGyroSweepLow = 1280;  // below the centre at the bottom of the sweep

class GbaGyro : public GpioDevice {
 public:
  bool active = false;
  bool last_clock = false;
  bool output_valid = false;
  std::uint8_t output_bit = 0;
  bool pin3_level = false;
  bool sweep = false;
  std::int32_t sample_offset = 0;  // kept in kGyroOffsetMin..kGyroOffsetMax
  std::uint16_t shift = 0;
  std::uint32_t sweep_count = 0;

  ~GbaGyro() override = default;

  // Recognises a gyro cartridge by its game code and reads GBAVANTRO_GYRO_TEST.
  void configure(const std::uint8_t* rom, std::uint64_t size);
  void set_sample_offset(std::int32_t offset);
  void capture_sample();

  bool gpio_active() const override { return active; }
  void gpio_write(std::uint8_t pins) override;
  std::int32_t gpio_drive(std::uint8_t pin) const override;
};

}  // namespace gba
