/* Beginning and end of a launcher model's life: initialisation from the host's configuration
 * and settings block before the first frame, and the commit after the window has closed. */
#ifndef GBAVANTRO_LAUNCHER_MODEL_INIT_H
#define GBAVANTRO_LAUNCHER_MODEL_INIT_H

#include "launcher/core/launcher_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the record: host configuration copied, settings taken in and repaired, profile chosen,
 * game file and password restored, BIOS inspected. settings and config may be null; cannot fail. */
void launcher_model_init(LauncherModel* model, VantroLauncherCSettings* settings, const VantroLauncherCConfig* config,
                         const char* initial_game_path);
/* Copies the settings out (when settings_out is not null) and remembers a verified cartridge. */
void launcher_model_commit(LauncherModel* model, VantroLauncherCSettings* settings_out);

#ifdef __cplusplus
}
#endif

#endif
