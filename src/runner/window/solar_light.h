// The light the cartridge's solar sensor reads: the host's override level when one is chosen,
// else the game's provider, else darkness.
#pragma once

#include <cstdint>

namespace gba {
class GbaSolarSensor;
}

namespace gbavantro {

struct GameSession;

extern std::int32_t (*g_solar_game_provider)(const gba::GbaSolarSensor* sensor);

std::int32_t solar_host_brightness(const gba::GbaSolarSensor* sensor);

// Start-up: with the sensor active, the override off, the game's provider kept and the sensor
// reading through solar_host_brightness; otherwise no provider.
void install_solar_brightness(GameSession& s);

}  // namespace gbavantro
