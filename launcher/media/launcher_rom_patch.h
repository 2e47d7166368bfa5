/* The launcher's ROM patch: chosen in the patch box, applied when Play is pressed, checked
 * against the host's expected digest and started from a cache file named by the two digests.
 * Also the older MSU-1 IPS offer, which writes its image beside the ROM. Callable from C. */
#ifndef GBAVANTRO_LAUNCHER_ROM_PATCH_H
#define GBAVANTRO_LAUNCHER_ROM_PATCH_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
/* 1 when the game may start (no patch, or the patch applied), 0 with patch_status saying why. */
int launcher_model_prepare_rom_patch(LauncherModel* model);
void launcher_model_apply_msu1_patch(LauncherModel* model);
void launcher_model_skip_msu1_patch(LauncherModel* model);

#ifdef __cplusplus
}
#endif

#endif
