// The light sensor of the solar cartridges: pin 0 clocks a 12-bit counter, pin 1 resets it and
// latches a threshold from the light level, pin 2 selects the sensor (active low), pin 3 tells
// the game whether the counter has reached the threshold. Brighter light, lower threshold.
#pragma once

#include <cstdint>

#include "gba/devices/gba_gpio.h"

namespace gba {

inline constexpr std::uint16_t kSolarCounterMask = 0xFFF;
inline constexpr std::uint8_t kSolarDarkThreshold = 0xFF;
inline constexpr std::int32_t kSolarLevelMax = 255;

class GbaSolarSensor : public GpioDevice {
 public:
  // Host light level, 0 darkest; only the low 8 bits count.
  using BrightnessFn = std::int32_t (*)(const GbaSolarSensor* sensor);

  bool active = false;
  BrightnessFn brightness = nullptr;
  std::uint16_t counter = 0;
  std::uint8_t threshold = kSolarDarkThreshold;
  bool counting = false;
  bool selected = false;
  bool fixed = false;  // VANTRO_SOLAR_FIXED pins the light level
  std::uint8_t fixed_level = 0;

  ~GbaSolarSensor() override = default;

  // Switches the sensor on (unless VANTRO_SOLAR_OFF is set) and reads VANTRO_SOLAR_FIXED.
  void configure(bool wanted);
  // The threshold a reset would latch now.
  std::uint8_t sample_threshold() const;

  bool gpio_active() const override { return active; }
  void gpio_write(std::uint8_t pins) override;
  std::int32_t gpio_drive(std::uint8_t pin) const override;
};

}  // namespace gba
