// What the boot glue hands to the launcher window: the settings block filled from config.ini
// and the remembered BIOS, and the host configuration filled from the launch description.
// Every text the configuration points to lives in this record, which therefore stays where it
// was made until the window has returned.
#pragma once

#include <string>

#include "launcher/core/launcher_records.h"
#include "launcher/boot/seam_config.h"
#include "runner/config/launch_description.h"

namespace gbavantro_seam {

struct BootInputs {
  std::string config_ini;
  std::string keybinds_ini;
  std::string rom_path;   // remembered or from game.toml; may be empty
  std::string bios_path;  // likewise
  std::string patch_cache_dir;  // empty: no patching offered
};

struct LauncherHost {
  VantroLauncherCConfig config;
  VantroLauncherCSettings settings;
  std::string title;
  std::string save_path;
  const char* expected_sha1[1];

  LauncherHost() = default;
  LauncherHost(const LauncherHost&) = delete;
  LauncherHost& operator=(const LauncherHost&) = delete;
};

// Zero-fills and fills both records. inputs and options must outlive the window call.
void fill_launcher_host(LauncherHost* host, const SeamConfig& config, const SeamSolar& solar,
                        const BootInputs& inputs, const gbavantro::RunOptions& options);

// After Play: the block's choices back into the record, normalised as the file keeps them.
void copy_back_settings(const VantroLauncherCSettings& settings, const gbavantro::RunOptions& options,
                        SeamConfig* config, SeamSolar* solar);

// A fixed text field of the block as a string, never reading past the field.
template <std::size_t N>
std::string field_text(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

}  // namespace gbavantro_seam
