// The launcher-check commands of the start-up road:
//   window   opens the launcher window, draws its top half red and its bottom half blue, runs the
//            script player (LNG_SCRIPT) and presents, one frame after another until the script
//            ends (one frame without a script).
//   startup  initialises the model as this program's boot glue configures it, loads the bindings
//            from config.ini and keybinds.ini in the working folder, applies --bind and --hotkey,
//            commits, and prints player 1's rows and the hotkey rows.
#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "launcher/stores/launcher_binds.h"
#include "launcher/core/launcher_model_init.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/boot/retail_bios.h"
#include "runner/config/expected_digests.h"

namespace {

constexpr int kWindowWidth = 1100;
constexpr int kWindowHeight = 880;

void draw_halves(const LauncherPlatform& p) {
  const int w = p.drawable_width, h = p.drawable_height;
  glViewport(0, 0, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, h / 2, w, h - h / 2);  // OpenGL rows count from the bottom
  glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glScissor(0, 0, w, h / 2);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

int mods_from_text(const char* text) {
  int mods = 0;
  std::string t = text;
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t.find("ctrl") != std::string::npos) mods |= KMOD_LCTRL;
  if (t.find("alt") != std::string::npos) mods |= KMOD_LALT;
  if (t.find("shift") != std::string::npos) mods |= KMOD_LSHIFT;
  return mods;
}

}  // namespace

int launcher_check_window() {
  LauncherPlatform platform{};
  if (launcher_platform_open(&platform, "Launcher", kWindowWidth, kWindowHeight) == 0) return 1;
  auto model = std::make_unique<LauncherModel>();
  launcher_debug_init();
  const bool scripted = launcher_debug_active() != 0;
  do {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) platform.quit_requested = 1;
    }
    launcher_platform_refresh_metrics(&platform);
    draw_halves(platform);
    launcher_debug_step(&platform, model.get());
    launcher_platform_present(&platform);
  } while (scripted && model->result == 0 && platform.quit_requested == 0);
  launcher_platform_close(&platform);
  return 0;
}

int launcher_check_startup(int argc, char** argv) {
  const char* sha1_list[] = {gbavantro::expected_digests().rom_sha1};
  VantroLauncherCConfig config{};
  config.title = "GBA cartridge";
  config.region = "";
  config.expected_sha1 = sha1_list;
  config.expected_sha1_count = sha1_list[0][0] != '\0' ? 1 : 0;
  config.player_count = 1;
  config.system_name = "GAME BOY ADVANCE";
  config.system_id = "gba";
  config.media_noun = "ROM";
  config.offers_screen_kind = 1;
  config.offers_system_panel = 1;
  config.bios_verify = gbavantro_seam::verify_retail_gba_bios;
  config.assist_multiplier_min = 2;
  config.assist_multiplier_max = 10;
  config.save_path = "saves/velocaria_usa.sav";
  config.config_path = "config.ini";
  config.keybinds_path = "keybinds.ini";
  VantroLauncherCSettings settings{};
  auto model = std::make_unique<LauncherModel>();
  LauncherModel* m = model.get();
  launcher_model_init(m, &settings, &config, nullptr);
  launcher_binds_load(m, "config.ini", "keybinds.ini");
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bind") == 0 && i + 3 < argc) {
      launcher_binds_set_button(m, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
      i += 3;
    } else if (std::strcmp(argv[i], "--hotkey") == 0 && i + 3 < argc) {
      const SDL_Keycode key = std::strcmp(argv[i + 2], "0") == 0 ? 0 : SDL_GetKeyFromName(argv[i + 2]);
      launcher_binds_set_hotkey(m, std::atoi(argv[i + 1]), key, mods_from_text(argv[i + 3]));
      i += 3;
    } else {
      std::fprintf(stderr, "gbavantro-launcher-check: unknown startup option %s\n", argv[i]);
      return 2;
    }
  }
  launcher_model_commit(m, &settings);
  const int buttons = m->profile != nullptr ? m->profile->pad_button_count : 12;
  for (int b = 0; b < buttons; ++b) std::printf("key_rows[0][%d]=%s\n", b, m->key_rows[0][b]);
  for (int i = 0; i < LAUNCHER_HOTKEY_COUNT; ++i) std::printf("hotkey_rows[%d]=%s\n", i, m->hotkey_rows[i]);
  return 0;
}
