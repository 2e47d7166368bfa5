// The solar sensor's host brightness function.
#include "runner/window/solar_light.h"

#include "gba/devices/gba_solar.h"
#include "runner/startup/game_session.h"
#include "runner/config/pump_rules.h"

namespace gbavantro {

std::int32_t (*g_solar_game_provider)(const gba::GbaSolarSensor* sensor) = nullptr;

std::int32_t solar_host_brightness(const gba::GbaSolarSensor* sensor) {
  constexpr std::int32_t kByteMask = 0xFF;
  // The range check also guards the table index; a step outside the table counts as no override.
  if (g_solar_override_step >= 0 && g_solar_override_step < kSolarStepCount) {
    return static_cast<std::int32_t>(kSolarSteps[g_solar_override_step]) & kByteMask;
  }
  if (g_solar_game_provider != nullptr) return g_solar_game_provider(sensor);
  return 0;
}

void install_solar_brightness(GameSession& s) {
  gba::GbaSolarSensor& sensor = s.bus->solar;
  if (!sensor.active) {
    // The pointer is global, so a provider kept by an earlier call must be dropped here.
    g_solar_game_provider = nullptr;
    return;
  }
  // Reset at start-up so a step chosen earlier does not hide the game's provider.
  g_solar_override_step = kSolarOverrideOff;
  g_solar_game_provider = s.options.solar_provider;
  sensor.brightness = &solar_host_brightness;
}

}  // namespace gbavantro
