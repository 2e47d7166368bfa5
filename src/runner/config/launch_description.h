// The launch description: the game's fixed facts and optional callbacks in one record. The
// process entry fills it once and hands it by constant reference to the launcher glue and to
// the game runner; nothing writes it afterwards. Every reader treats a null pointer, a zero
// number or a false flag as "not supplied".
//
// The launcher glue's notes use other names for some fields:
//   netplay_boot = netplay_session, rom_sha1 = expected_rom_sha1,
//   resize_view = resize_view_capable, game_config = config_name,
//   config_ini_override = config_ini_path, keybinds_override = keybinds_ini_path,
//   rom_cache_override = rom_cfg_path, bios_cache_override = bios_cfg_path,
//   launcher_sha1 = launcher_rom_sha1, patched_sha1 = patched_rom_sha1,
//   sharp_row / sharp_default = sharp_filter_row / sharp_filter_default,
//   affine_row / affine_default = affine_filter_row / affine_filter_default,
//   launcher_view_width = widescreen_width, view_width_presets = view_presets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gba {
class GbaSolarSensor;
}

namespace gbavantro {

class HostOverlay;
struct GameFrameInfo;
struct TouchFrameInput;
struct NetplaySession;

// Appends bytes to a text the runner collects (debug-command replies, diagnostics).
using GameTextWriter = void (*)(void* sink, const char* bytes, std::size_t length);

struct RunOptions {
  // Set and active: the verified ROM and BIOS go to the session's boot function instead of a
  // local run, and the launcher never shows.
  std::shared_ptr<NetplaySession> netplay_session;

  const char* title = nullptr;
  const char* expected_rom_sha1 = nullptr;  // 40 hex digits
  std::uint32_t expected_rom_crc32 = 0;

  // View limits. 240 wide (or unset) means no extended and no resize-driven view.
  std::uint16_t max_view_width = 0;
  std::uint16_t resize_view_max_width = 0;
  std::uint16_t resize_view_max_height = 0;
  bool resize_view_capable = false;
  std::uint8_t view_density_default = 0;  // 1 = density mode without "--view-density"
  float density_pixel_mm = 0.0f;          // millimetres one game pixel gets in density mode
  void (*view_policy)(bool* keep_fixed_view, bool* anchor_top) = nullptr;

  bool resume_suspend = false;
  bool resizable_window = false;
  bool fps_readout = false;
  bool assist_offered = false;
  std::uint8_t assist_default = 0;
  std::uint8_t fast_forward_multiplier = 0;
  std::uint8_t rewind_seconds = 0;   // 0 = no rewind history
  std::uint8_t rewind_interval = 0;  // frames between captures; 0 reads as 1

  void (*view_margins_changed)(std::uint32_t left_margin) = nullptr;
  void (*frame_callback)(const GameFrameInfo* info) = nullptr;
  std::uint16_t (*touch_provider)(const TouchFrameInput* input) = nullptr;  // keys, active low
  std::uint32_t touch_claims = 0;       // gestures the game handles itself
  std::int32_t touch_pad_default = 0;   // above 0 = on-screen pad shown
  void (*host_overlay)(HostOverlay* overlay) = nullptr;
  // Non-zero: the request was the game's, and what it wrote is the reply.
  int (*game_tcp_command)(const char* request, GameTextWriter write, void* sink) = nullptr;
  void (*game_diagnostics)(GameTextWriter write, void* sink) = nullptr;  // writes JSON

  bool solar_sensor = false;
  std::int32_t (*solar_provider)(const gba::GbaSolarSensor* sensor) = nullptr;
  float gyro_calibration = 0.0f;  // applied to the user's gyro sensitivity; not finite or <= 0 reads as 1

  const char* region = nullptr;
  const char* config_name = nullptr;  // game configuration file the launcher reads paths from
  const char* config_ini_path = nullptr;
  const char* keybinds_ini_path = nullptr;
  const char* rom_cfg_path = nullptr;
  const char* bios_cfg_path = nullptr;
  const char* default_save_path = nullptr;

  bool patch_support = false;
  const char* patch_cache_dir = nullptr;
  const char* launcher_rom_sha1 = nullptr;
  const char* patched_rom_sha1 = nullptr;
  const char* rom_patch_note = nullptr;  // text under the launcher's ROM patch box

  bool widescreen_offered = false;
  bool adaptive_view_offered = false;
  bool gyro_row = false;
  bool sharp_filter_row = false;
  std::uint8_t sharp_filter_default = 0;
  bool affine_filter_row = false;
  std::uint8_t affine_filter_default = 0;
  std::uint16_t widescreen_width = 0;  // "--view-width" for widescreen when above 240
  const char* const* aspect_names = nullptr;
  const std::uint16_t* view_presets = nullptr;
  std::int32_t aspect_count = 0;
  const char* boxart = nullptr;
};

// This game's launch description: every callback null, no extended, resize-driven, rewind or
// suspend features, the expected ROM digests of the linked translated family.
RunOptions game_run_options();

}  // namespace gbavantro
