// One pump's worth of host input: the console's keys, hotkey pulses and lifecycle events.
#pragma once

#include <cstdint>

namespace gbavantro {

inline constexpr std::uint16_t kKeyinputReleased = 0x3FF;  // KEYINPUT bits 0..9, active low
inline constexpr int kKeyinputBits = 10;

struct HostInput {
  bool quit = false;
  std::uint16_t keyinput = kKeyinputReleased;
  std::int32_t save_slot = 0;  // 1..9: Shift+F1..F9 this pump
  std::int32_t load_slot = 0;  // 1..9: F1..F9 this pump
  bool solar_brighter = false;
  bool solar_dimmer = false;
  bool solar_live = false;
  bool fast_forward = false;  // held now
  bool rewind = false;        // first frame of holding, then every 500 ms
  bool fullscreen = false;
  bool pause = false;
  bool window_bigger = false;
  bool window_smaller = false;
  bool volume_up = false;
  bool volume_down = false;
  bool fps_readout = false;
  std::int32_t mouse_dx = 0;
  bool mouse_steer = false;
  float gyro_z = 0.0f;  // rad/s, 0 inside the dead zone
  bool background = false;
  bool terminating = false;
};

}  // namespace gbavantro
