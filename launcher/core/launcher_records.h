/* Every record the launcher shares with its host, its views and its window layer, for C99 and
 * C++ callers alike. No SDL, OpenGL or dialog header is needed: their handles stay opaque.
 *   launcher_host_records.h   callbacks, BIOS verify answer, profiles, disc rows, window,
 *                             textures, listed controllers
 *   launcher_settings_block.h VantroLauncherCSettings
 *   launcher_host_config.h    VantroLauncherCConfig
 *   launcher_model_record.h   LauncherModel */
#ifndef GBAVANTRO_LAUNCHER_RECORDS_H
#define GBAVANTRO_LAUNCHER_RECORDS_H

#include "launcher/core/launcher_host_records.h"
#include "launcher/core/launcher_settings_block.h"
#include "launcher/core/launcher_host_config.h"
#include "launcher/core/launcher_model_record.h"

#ifdef __cplusplus
extern "C" {
#endif
/* Puts the Game Boy Advance identity into a host configuration the caller zero-filled:
 * media noun "ROM", system id "gba", system name "GAME BOY ADVANCE", one player, the screen
 * colour model row and the system panel. No other field changes. */
void launcher_profile_apply(VantroLauncherCConfig* config);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <type_traits>

/* Records cross into C hosts and are zero-filled and copied whole: plain data only. */
#define GBAVANTRO_LAUNCHER_POD(T) \
  static_assert(std::is_standard_layout_v<T> && std::is_trivial_v<T>, #T " must stay plain data")
GBAVANTRO_LAUNCHER_POD(VantroLauncherCBiosVerify);
GBAVANTRO_LAUNCHER_POD(VantroLauncherCDiscIdentity);
GBAVANTRO_LAUNCHER_POD(LauncherDiscSlot);
GBAVANTRO_LAUNCHER_POD(LauncherSystemProfile);
GBAVANTRO_LAUNCHER_POD(LauncherPlatform);
GBAVANTRO_LAUNCHER_POD(LauncherTexture);
GBAVANTRO_LAUNCHER_POD(LauncherPadInfo);
GBAVANTRO_LAUNCHER_POD(VantroLauncherCSettings);
GBAVANTRO_LAUNCHER_POD(VantroLauncherCConfig);
GBAVANTRO_LAUNCHER_POD(LauncherModel);
#undef GBAVANTRO_LAUNCHER_POD
static_assert(sizeof(LauncherDiscSlot) == 24, "hosts pass disc rows of 24 bytes");
static_assert(sizeof(VantroLauncherCBiosVerify) == 172, "verifier answer: three ints and 160 characters");
static_assert(sizeof(bool) == 1, "model flags are one byte each");
#endif

#endif
