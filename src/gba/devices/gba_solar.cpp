/*
 * Lets the game measure light by counting clock pulses until a threshold is reached. gpio_write()
 * handles select, reset and clock in that order, and gpio_drive() compares the counter with the
 * threshold the last reset latched. The level comes from the fixed setting if there is one,
 * otherwise from the brightness callback.
 */
#include "gba/devices/gba_solar.h"

#include <cstdio>
#include <cstdlib>

#include "platform/env_switch.h"

namespace gba {

namespace {

constexpr std::uint8_t kPinClock = 1u << 0;
constexpr std::uint8_t kPinReset = 1u << 1;
constexpr std::uint8_t kPinSelect = 1u << 2;  // active low
constexpr std::uint8_t kPinResult = 3;
constexpr std::int32_t kLevelMask = 0xFF;

}  // namespace

void GbaSolarSensor::configure(bool wanted) {
  // VANTRO_SOLAR_OFF switches the sensor off whenever it is set, even empty.
  active = wanted && !gbavantro::env::is_on("VANTRO_SOLAR_OFF", gbavantro::env::Rule::kPresence);
  counter = 0;
  threshold = kSolarDarkThreshold;
  counting = false;
  selected = false;
  fixed = false;
  fixed_level = 0;

  if (const auto text = gbavantro::env::value("VANTRO_SOLAR_FIXED")) {
    char* end = nullptr;
    const long long level = std::strtoll(text->c_str(), &end, 0);
    // Text without digits or a level outside 0..255 leaves the callback in charge.
    if (end != text->c_str() && level >= 0 && level <= kSolarLevelMax) {
      fixed = true;
      fixed_level = static_cast<std::uint8_t>(level);
    }
  }
  if (active) {
    std::printf("solar_sensor=ENABLED%s\n", fixed ? " (VANTRO_SOLAR_FIXED pinned)" : "");
    std::fflush(stdout);
  }
}

std::uint8_t GbaSolarSensor::sample_threshold() const {
  // Without either source the level stays 0 and the threshold is 255; level 200 gives 55.
  std::int32_t level = 0;
  if (fixed) {
    level = fixed_level;
  } else if (brightness != nullptr) {
    level = brightness(this) & kLevelMask;
  }
  return static_cast<std::uint8_t>(kSolarLevelMax - level);
}

void GbaSolarSensor::gpio_write(std::uint8_t pins) {
  selected = (pins & kPinSelect) == 0;
  // While deselected, the sensor ignores clock and reset and keeps its counter and threshold.
  if (!selected) return;
  if ((pins & kPinReset) != 0) {
    counting = true;
    counter = 0;
    threshold = sample_threshold();
  }
  // The counter advances on rising clock edges; a reset with the clock high counts at once.
  if ((pins & kPinClock) != 0 && counting) {
    counter = static_cast<std::uint16_t>((counter + 1) & kSolarCounterMask);
  }
  // A low clock arms the next count, so a clock held high over several writes counts once unless
  // reset is high too.
  counting = (pins & kPinClock) == 0;
}

std::int32_t GbaSolarSensor::gpio_drive(std::uint8_t pin) const {
  if (pin != kPinResult || !selected) return -1;
  return counter >= threshold ? 1 : 0;
}

}  // namespace gba
