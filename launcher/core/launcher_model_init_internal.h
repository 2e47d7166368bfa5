// The steps of the model's initialisation, one file each.
#pragma once

#include "launcher/core/launcher_records.h"

namespace launcher_init {

// Seats of a lobby until the lobby or the host table says otherwise.
inline constexpr int kDefaultLobbySeats = 6;

void copy_config(LauncherModel* m, const VantroLauncherCConfig* c);
// Repairs of the stored settings that need only the configuration copy (before the profile).
void normalise_settings(LauncherModel* m, const VantroLauncherCConfig* c);
// Repairs that depend on the profile and the host's tables.
void normalise_pad_modes(LauncherModel* m);
void clamp_host_settings(LauncherModel* m);
// Netplay defaults and a lobby the host table reports as joined; after the view is reset.
void netplay_start(LauncherModel* m, const VantroLauncherCConfig* c);

}  // namespace launcher_init
