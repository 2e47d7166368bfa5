#include "launcher/core/launcher_records.h"

// The Game Boy Advance identity of a zero-filled host configuration: one player, the screen
// colour model row, the system panel with the BIOS row. Every other field stays as it is.
extern "C" void launcher_profile_apply(VantroLauncherCConfig* config) {
  if (config == nullptr) return;
  config->media_noun = "ROM";
  config->system_id = "gba";
  config->system_name = "GAME BOY ADVANCE";
  config->player_count = 1;
  config->offers_screen_kind = 1;
  config->offers_system_panel = 1;
}
