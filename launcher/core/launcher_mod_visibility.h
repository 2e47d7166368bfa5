/* The rules that decide which mod features and packages the mods views list, over the host's
 * mods table (launcher_mod_records.h). A host that offers mods fills the table; this program
 * supplies none. */
#ifndef GBAVANTRO_LAUNCHER_MOD_VISIBILITY_H
#define GBAVANTRO_LAUNCHER_MOD_VISIBILITY_H

#include "launcher/core/launcher_mod_records.h"

#ifdef __cplusplus
extern "C" {
#endif

int launcher_mod_feature_concealed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature);
int launcher_mod_feature_listed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature);
/* A package disappears only while concealing is on and every one of its features is hidden. */
int launcher_mod_package_listed(const VantroLauncherCModCallbacks* table, const char* package_id);
int launcher_mod_listed_feature_count(const VantroLauncherCModCallbacks* table);

#ifdef __cplusplus
}
#endif

#endif
