// The launcher road: decide whether the launcher shows, give it the saved settings and the
// remembered files, run it, and turn what the player chose into files and runner options.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/window/host_window.h"
#include "launcher/boot/boot_glue.h"
#include "launcher/boot/boot_host_fill.h"
#include "launcher/boot/game_boot.h"
#include "launcher/window/launcher_entry.h"
#include "launcher/boot/seam_args.h"
#include "launcher/boot/seam_text.h"
#include "launcher/boot/seam_toml.h"
#include "platform/env_switch.h"
#include "platform/remembered_path.h"
#include "runner/services/netplay_session.h"

namespace gbavantro_seam {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoLauncherVar = "GBAVANTRO_NO_LAUNCHER";
constexpr std::size_t kGamePathBytes = 1024;
constexpr std::int32_t kMultiplierMin = 2;
constexpr std::int32_t kMultiplierMax = 10;

// Options that mean a direct run; they stay for the game runner.
constexpr std::string_view kDirectRunOptions[] = {"--tcp",      "--steps",      "--frames", "--dump-bmp", "--dump-png",
                                                  "--no-window", "--load-state", "--rom",    "--help",     "-h"};

// Values the player has not chosen yet take the game's defaults.
void apply_game_defaults(SeamConfig* c, const gbavantro::RunOptions& o) {
  if (c->sharp_filter < 0) c->sharp_filter = o.sharp_filter_default != 0 ? 1 : 0;
  if (c->affine_filter < 0) c->affine_filter = o.affine_filter_default != 0 ? 1 : 0;
  if (c->assist_tools < 0) c->assist_tools = o.assist_default != 0 ? 1 : 0;
  if (c->assist_fast_forward_multiplier < kMultiplierMin || c->assist_fast_forward_multiplier > kMultiplierMax) {
    c->assist_fast_forward_multiplier = std::clamp<std::int32_t>(o.fast_forward_multiplier, kMultiplierMin, kMultiplierMax);
  }
}

// "mods/rom-patches" beside the executable; empty when it cannot be made.
std::string make_patch_cache(const std::string& exe_folder) {
  const fs::path folder = fs::path(exe_folder) / "mods" / "rom-patches";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "[gbavantro:launcher] patch cache unavailable: %s\n", ec.message().c_str());
    return {};
  }
  return folder.string();
}

void fill_from_game_config(BootInputs* in, const gbavantro::RunOptions& o, const std::string& exe_folder) {
  if ((!in->rom_path.empty() && !in->bios_path.empty()) || o.config_name == nullptr) return;
  const std::string toml = find_game_config(o.config_name, exe_folder);
  if (toml.empty()) return;
  if (in->rom_path.empty()) in->rom_path = toml_relative_path(toml, toml_path_value(toml, "rom", "path"));
  if (in->bios_path.empty()) in->bios_path = toml_relative_path(toml, toml_path_value(toml, "bios", "path"));
}

// A file that already names the path (its relative line read from the file's own folder, as
// remembered_path reads it) is left as it is: it is written only when the path changes.
void remember(const std::string& cache_file, const std::string& path) {
  if (path.empty()) return;
  std::string error;
  if (gbavantro::platform::remember_path(cache_file, path, fs::path(cache_file).parent_path(), &error) ==
      gbavantro::platform::RememberOutcome::failed) {
    report_not_saved(cache_file, error);
  }
}

// Steps after Play: settings back to config.ini, the chosen files to the runner and to the
// cache files, then the setting options.
void hand_off(std::vector<std::string>& args, const VantroLauncherCSettings& s, const char* game_path,
              SeamConfig* config, SeamSolar* solar, const BootInputs& in, const std::string& exe_folder,
              const gbavantro::RunOptions& o) {
  copy_back_settings(s, o, config, solar);
  seam_config_save(in.config_ini, *config);
  if (o.solar_sensor) seam_solar_save(in.config_ini, *solar);

  const std::string game = game_path;
  if (!game.empty()) args.insert(args.end(), {"--rom", game});
  const std::string patched_sha1 = field_text(s.patched_rom_sha1);
  const std::string patched_crc32 = field_text(s.patched_rom_crc32);
  if (config->rom_patch_enabled != 0 && !patched_sha1.empty()) {
    args.insert(args.end(), {"--rom-sha1", patched_sha1});
    if (!patched_crc32.empty()) args.insert(args.end(), {"--rom-crc32", patched_crc32});
  }
  const std::string source = field_text(s.rom_patch_source);
  remember(config_file_path(exe_folder, o.rom_cfg_path, "rom.cfg"), source.empty() ? game : source);

  const std::string bios = field_text(s.bios_path);
  if (!bios.empty()) {
    args.insert(args.end(), {"--bios", bios});
    remember(config_file_path(exe_folder, o.bios_cfg_path, "bios.cfg"), bios);
  }
  seam_append_setting_args(args, *config, o);
}

}  // namespace

LauncherArgScan scan_launcher_args(std::vector<std::string>& args) {
  LauncherArgScan scan;
  if (args.empty()) return scan;
  std::vector<std::string> kept{args.front()};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--launcher") {
      scan.forced = true;
      continue;
    }
    if (arg == "--no-launcher") {
      scan.no_launcher = true;
      continue;
    }
    if (std::find(std::begin(kDirectRunOptions), std::end(kDirectRunOptions), arg) != std::end(kDirectRunOptions)) {
      scan.skip = true;
    }
    kept.push_back(std::move(args[i]));
  }
  args = std::move(kept);
  return scan;
}

bool launcher_wanted(const LauncherArgScan& scan, const gbavantro::RunOptions& options) {
  if (scan.skip) return false;
  if (scan.no_launcher && !scan.forced) return false;
  return !(options.netplay_session && options.netplay_session->active != 0);
}

}  // namespace gbavantro_seam

int gbavantro_launcher_preboot_in(std::vector<std::string>& args, const gbavantro::RunOptions& o,
                                  const std::string& exe_folder, bool display_present) {
  using namespace gbavantro_seam;
  LauncherArgScan scan = scan_launcher_args(args);
  // On when set, non-empty and not starting with '0'.
  if (gbavantro::env::is_on(kNoLauncherVar, gbavantro::env::Rule::kOnWhenSet)) scan.no_launcher = true;
  if (!launcher_wanted(scan, o)) return 0;

  BootInputs in;
  in.config_ini = config_file_path(exe_folder, o.config_ini_path, "config.ini");
  in.keybinds_ini = config_file_path(exe_folder, o.keybinds_ini_path, "keybinds.ini");
  SeamConfig config;
  seam_config_load(in.config_ini, &config);
  apply_game_defaults(&config, o);
  SeamSolar solar;
  if (o.solar_sensor) seam_solar_load(in.config_ini, &solar);

  // The saved skip runs the game from the remembered files and writes nothing.
  if (config.skip_launcher != 0 && !scan.forced && !(o.patch_support && config.rom_patch_enabled != 0)) {
    seam_append_setting_args(args, config, o);
    return 0;
  }

  // Without a display the window cannot open: the road goes on as after a window that did not,
  // without trying (and without the video library's complaint).
  if (!display_present) return 0;

  in.rom_path = remembered_path(config_file_path(exe_folder, o.rom_cfg_path, "rom.cfg"));
  in.bios_path = remembered_path(config_file_path(exe_folder, o.bios_cfg_path, "bios.cfg"));
  fill_from_game_config(&in, o, exe_folder);
  if (o.patch_support) in.patch_cache_dir = make_patch_cache(exe_folder);

  LauncherHost host;
  fill_launcher_host(&host, config, solar, in, o);
  const std::string window_title = host.title + " \u2014 Launcher";
  char game_path[kGamePathBytes] = {};
  const int result = vantro_launcher_run_window(window_title.c_str(), &host.settings, &host.config, exe_folder.c_str(),
                                                in.rom_path.c_str(), game_path, sizeof game_path);
  game_path[kGamePathBytes - 1] = '\0';
  if (result == VANTRO_LAUNCHER_CLOSED) return 1;
  if (result != VANTRO_LAUNCHER_PLAY) return 0;
  hand_off(args, host.settings, game_path, &config, &solar, in, exe_folder, o);
  return 0;
}

int gbavantro_launcher_preboot(std::vector<std::string>& args, const gbavantro::RunOptions& options) {
  return gbavantro_launcher_preboot_in(args, options, gbavantro_seam::executable_folder(args),
                                       gbavantro::HostWindow::display_present());
}

int game_launcher_preboot(std::vector<std::string>& args, const gbavantro::RunOptions& options) {
  return gbavantro_launcher_preboot(args, options);
}
