// One run of the game, described by a single options record. It is filled in a fixed order,
// each step overriding the one before: built-in defaults, the launch description, the
// configuration-file pre-scan, game.toml with its region overlays, the command line, the
// window default, then the environment switches that override single fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gba/cart/gba_rom_header.h"

namespace gbavantro {

inline constexpr const char* kDefaultConfigPath = "game.toml";
inline constexpr std::int32_t kNativeViewWidth = 240;
inline constexpr std::int32_t kDefaultWindowScale = 3;
inline constexpr std::int32_t kDefaultVolumePercent = 100;
inline constexpr float kDefaultGyroSensitivity = 0.25f;

struct Args {
  std::string config_path = kDefaultConfigPath;
  std::string short_name;  // the ROM's display name and the stem of per-game overlay files
  std::string bios_path;
  std::string bios_sha1;   // lower-case hex; empty means the built-in digest
  std::uint32_t bios_crc32 = 0;
  std::string rom_path;
  std::string rom_sha1;    // lower-case hex; empty refuses the launch
  std::uint32_t rom_crc32 = 0;
  std::string save_path;   // empty: the ROM path with ".sav"
  std::optional<gba::SaveType> save_type;
  std::uint64_t save_size = 0;  // 0 = the type's default
  std::int32_t steps = 0;       // only meaningful with has_steps
  std::int32_t frames = -1;     // negative = no frame limit
  std::int32_t scale = kDefaultWindowScale;
  std::int32_t tcp_port = 0;    // 1 or more selects the debug-server run
  bool has_steps = false;
  bool has_frames = false;
  bool window_set = false;      // "--window" or "--no-window" was given
  bool quiet = false;
  bool window = false;
  std::string dump_bmp;
  std::string dump_png;
  std::string load_state;       // non-empty also suppresses the BIOS intro skip
  std::string screen;           // colour-correction screen kind; empty = the window's default
  std::int32_t fullscreen = 0;  // 0..2
  std::int32_t volume = kDefaultVolumePercent;
  bool linear_filter = false;
  bool sharp_filter = false;
  bool affine_filter = false;
  float gyro_sensitivity = kDefaultGyroSensitivity;
  bool audio_shadow = false;
  bool bios_hle = false;
  bool bios_hle_keep_intro = false;
  std::int32_t bios_skip_intro = -1;  // -1 not given, 0 play the intro, 1 skip it
  std::int32_t view_width = kNativeViewWidth;
  bool resize_view = false;
  bool touch_emulation = false;
  bool view_density = false;
  float view_zoom = 1.0f;
  std::int32_t tcp_observe_port = 0;  // 0 = no observe server
};

}  // namespace gbavantro
