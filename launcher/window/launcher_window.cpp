// The launcher library's entry: one call is one launcher life (window, model, theme, frame loop).
#include <algorithm>
#include <cstring>

#include "launcher/window/launcher_backend.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_boot_timing.h"
#include "launcher/window/launcher_entry.h"
#include "launcher/window/launcher_model_hook.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_model_init.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_theme.h"
#include "launcher/ui/setup/launcher_settings_file.h"

namespace {

constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 880;
// Results of the frame loop.
constexpr int kLoopPlay = 1;
constexpr int kLoopRelaunch = 3;

char g_last_relaunch_exe[512];
LauncherModelHook g_model_hook = nullptr;
void* g_model_hook_user = nullptr;

// Copies with truncation to size, terminator included.
void copy_truncated(char* out, size_t size, const char* text) {
  if (out == nullptr || size == 0) return;
  const size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

extern "C" int vantro_launcher_run_window(const char* title, VantroLauncherCSettings* settings,
                                          const VantroLauncherCConfig* config, const void* /*reserved*/,
                                          const char* game_path, char* out_path, size_t out_size) {
  g_last_relaunch_exe[0] = '\0';
  if (launcher_file_picker_selftest() != 0) return VANTRO_LAUNCHER_NO_WINDOW;
  launcher_boot_timing_mark("vui:run_window:enter");
  LauncherPlatform platform{};
  if (launcher_platform_open(&platform, title != nullptr ? title : "Launcher", kWindowWidth, kWindowHeight) == 0)
    return VANTRO_LAUNCHER_NO_WINDOW;

  // The model is about 170 KiB: kept off the stack.
  static LauncherModel model;
  std::memset(&model, 0, sizeof model);
  // The SUPER NINTENDO profile's own settings file is read before the model starts (not when
  // the running game handed over its live settings) and its changed keys written at the end;
  // for every other profile both calls return at once.
  if (config != nullptr) {
    launcher_platform_set_icon(&platform, config->icon_path);
    if (config->in_game == 0) launcher_settings_load(settings, config);
    launcher_model_init(&model, settings, config, game_path);
    g_snes_settings = launcher_settings_supported(config) != 0;
    launcher_binds_load(&model, config->config_path, config->keybinds_path);
  } else {
    launcher_platform_set_icon(&platform, nullptr);
    launcher_settings_load(settings, nullptr);
    launcher_model_init(&model, settings, nullptr, game_path);
    g_snes_settings = false;
    launcher_binds_load(&model, nullptr, nullptr);
  }
  static VantroLauncherCSettings snapshot;
  snapshot = model.settings;
  launcher_boot_timing_mark("vui:model+binds_ready");

  const LauncherTheme theme = launcher_theme_build(config != nullptr ? config->system_id : nullptr);
  if (g_model_hook != nullptr) g_model_hook(&model, g_model_hook_user);
  const int result = launcher_backend_run(&platform, &model, &theme);

  launcher_platform_close(&platform);
  launcher_boot_timing_mark("vui:platform_closed");
  launcher_model_commit(&model, settings);
  launcher_settings_save(&model.settings, &snapshot, config);

  if (result != kLoopPlay && result != kLoopRelaunch) {
    if (settings != nullptr) std::memset(&settings->netplay_start, 0, sizeof settings->netplay_start);
    return VANTRO_LAUNCHER_CLOSED;
  }
  if (out_path != nullptr && out_size != 0) {
    const char* chosen = launcher_model_effective_rom_path(&model);
    copy_truncated(out_path, out_size,
                   chosen != nullptr && chosen[0] != '\0' ? chosen : game_path != nullptr ? game_path : "");
  }
  if (result == kLoopPlay) return VANTRO_LAUNCHER_PLAY;
  // The setup job that asked for the relaunch left the new executable's path.
  if (model.build_output_path[0] != '\0')
    copy_truncated(g_last_relaunch_exe, sizeof g_last_relaunch_exe, model.build_output_path);
  return VANTRO_LAUNCHER_RELAUNCH;
}

void launcher_set_model_hook(LauncherModelHook hook, void* user) {
  g_model_hook = hook;
  g_model_hook_user = user;
}

extern "C" void vantro_launcher_set_preserve_sdl(int preserve) { launcher_platform_set_quit_sdl(preserve == 0); }

extern "C" int vantro_launcher_relaunch_exe(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0 || g_last_relaunch_exe[0] == '\0') return 0;
  copy_truncated(buffer, size, g_last_relaunch_exe);
  return 1;
}
