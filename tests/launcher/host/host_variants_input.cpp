// Other consoles' controller parts in the real window, reached by the system name of the host
// configuration: input-psx (the PS1 keyboard grid), input-snes (a chosen gamepad with its
// profile buttons), input-n64 (one Transfer Pak port whose inspection names the cartridge) and
// input-assist (assist shortcuts kept in the settings block; prints the assist keys) and
// input-pads (two players of the Genesis profile and two SDL virtual game controllers of one
// kind; prints the players' sources).
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "host/host_variant.h"

namespace {

const char* const kAssistNames[] = {"Rewind", "Fast-forward"};
const int32_t kNoAssistCodes[8] = {};

int fake_cart(const char*, const char*, VantroLauncherCTpakInfo* out) {
  std::snprintf(out->title, sizeof out->title, "%s", "POCKET RACER");
  out->save_size = 32768;
  return 1;
}

void psx(HostRun& run) { run.host.config.system_name = "PLAYSTATION"; }

void snes(HostRun& run) {
  run.host.config.system_name = "SUPER NINTENDO";
  run.host.settings.pad_source[0] = 2;
  std::snprintf(run.host.settings.pad_guid[0], sizeof run.host.settings.pad_guid[0], "%s", "0300fake0000pad0");
}

void n64(HostRun& run) {
  run.host.config.system_name = "NINTENDO 64";
  run.host.config.player_count = 1;
  run.host.config.tpak_inspect = fake_cart;
  run.host.settings.tpak_enabled[0] = 1;
}

void assist(HostRun& run) {
  VantroLauncherCConfig& c = run.host.config;
  c.assist_global = 1;
  c.settings_bindings = 1;
  c.assist_names = kAssistNames;
  c.assist_count = 2;
  c.assist_default_keys = kNoAssistCodes;
  c.assist_default_pads = kNoAssistCodes;
  run.host.settings.assist_keys[0] = run.host.settings.assist_keys[1] = 0;
}

void report_assist(const HostRun& run) {
  std::printf("assist_keys=%d,%d\n", run.host.settings.assist_keys[0], run.host.settings.assist_keys[1]);
}

void pads(HostRun& run) {
  run.host.config.system_name = "SEGA GENESIS";  // two players
  run.host.config.player_count = 2;
  run.host.settings.pad_source[1] = 0;
  // The window's own SDL_Init keeps this subsystem and its virtual devices alive.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  for (int i = 0; i < 2; ++i)
    SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
}

void report_pads(const HostRun& run) {
  const VantroLauncherCSettings& s = run.host.settings;
  std::printf("pad_source=%d,%d\npad_guid=[%s],[%s]\n", s.pad_source[0], s.pad_source[1],
              gbavantro_seam::field_text(s.pad_guid[0]).c_str(), gbavantro_seam::field_text(s.pad_guid[1]).c_str());
}

const HostVariantRegistration kPsx({"input-psx", psx, nullptr});
const HostVariantRegistration kSnes({"input-snes", snes, nullptr});
const HostVariantRegistration kN64({"input-n64", n64, nullptr});
const HostVariantRegistration kAssist({"input-assist", assist, report_assist});
const HostVariantRegistration kPads({"input-pads", pads, report_pads});

}  // namespace
