/* The host's mods table as far as the launcher reads it, and the rules that decide which mod
 * features and packages the mods views list. A host that offers mods fills the table; this
 * program supplies none. */
#ifndef GBAVANTRO_LAUNCHER_MOD_VISIBILITY_H
#define GBAVANTRO_LAUNCHER_MOD_VISIBILITY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANTRO_LAUNCHER_MOD_ID 64

/* One mod feature; zeroed by the caller before the host fills it. */
typedef struct VantroLauncherCModFeature {
  char package_id[VANTRO_LAUNCHER_MOD_ID]; /* the owning package */
  char id[VANTRO_LAUNCHER_MOD_ID];
  int32_t enabled;
  int32_t hidden;
} VantroLauncherCModFeature;

/* One mod package; the launcher reads only its id. */
typedef struct VantroLauncherCModPackage {
  char id[VANTRO_LAUNCHER_MOD_ID];
} VantroLauncherCModPackage;

typedef struct VantroLauncherCModCallbacks {
  void* user_data;
  int (*mod_feature_count)(void* user_data);
  int (*mod_feature_at)(void* user_data, int index, VantroLauncherCModFeature* out);
  int32_t conceal_hidden_features;
} VantroLauncherCModCallbacks;

int launcher_mod_feature_concealed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature);
int launcher_mod_feature_listed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature);
/* A package disappears only while concealing is on and every one of its features is hidden. */
int launcher_mod_package_listed(const VantroLauncherCModCallbacks* table, const char* package_id);
int launcher_mod_listed_feature_count(const VantroLauncherCModCallbacks* table);

#ifdef __cplusplus
}
#endif

#endif
