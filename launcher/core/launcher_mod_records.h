/* The mods host table and the records a host fills on request. The launcher stores no mod data
 * and reads no mod file: a host that offers mods hands it this table before the first frame and
 * keeps it alive until the frame loop returns. Every function entry may be null; each receives
 * user_data first. "ok" results are non-zero for success. Texts are zero-terminated UTF-8 in
 * fixed arrays; the launcher zero-fills every record before a "get". This program supplies none. */
#ifndef GBAVANTRO_LAUNCHER_MOD_RECORDS_H
#define GBAVANTRO_LAUNCHER_MOD_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VANTRO_LAUNCHER_MOD_ID 96
#define VANTRO_LAUNCHER_MOD_AUTHOR_LINKS 8

/* A name inside an author line and the address it opens; empty text or url: ignored. */
typedef struct VantroLauncherCModAuthorLink {
  char text[64];
  char url[256];
} VantroLauncherCModAuthorLink;

typedef struct VantroLauncherCModPackage {
  char id[VANTRO_LAUNCHER_MOD_ID]; /* first field: call sites may pass the record as its id */
  char version[32];
  char name[128];
  char author[96];
  VantroLauncherCModAuthorLink author_links[VANTRO_LAUNCHER_MOD_AUTHOR_LINKS];
  int32_t author_link_count;
  char description[512];
  char license[64];
  char source_label[128]; /* empty: "Project page" */
  char source_url[256];   /* empty: no link */
  char notice[256];
  int32_t enabled;
  int32_t option_count;
  int32_t removable;
  int32_t warning; /* shows notice under the list entry */
} VantroLauncherCModPackage;

typedef struct VantroLauncherCModFeature {
  char id[VANTRO_LAUNCHER_MOD_ID];
  char package_id[VANTRO_LAUNCHER_MOD_ID];
  char package_version[32];
  char package_name[128];
  char name[128];
  char author[96];
  VantroLauncherCModAuthorLink author_links[VANTRO_LAUNCHER_MOD_AUTHOR_LINKS];
  int32_t author_link_count;
  char description[512];
  char source_label[128];
  char source_url[256];
  char group[96]; /* empty: the general group */
  char notice[256];
  int32_t enabled;
  int32_t option_count;
  int32_t warning;
  int32_t camera_input; /* the feature adds live camera input */
  int32_t hidden;       /* hidden unless enabled, or always while the table conceals hidden ones */
  int32_t stability;    /* 0 released, 1 experimental, 2 developer-only */
} VantroLauncherCModFeature;

/* kind: 0 boolean ("true" is on), 1 choice, 2 integer, 3 text; any other value edits as integer. */
typedef struct VantroLauncherCModOption {
  char id[VANTRO_LAUNCHER_MOD_ID];
  char label[128];
  char description[512];
  char group[96];
  char value[256];
  int32_t kind;
  int64_t min;
  int64_t max;
  int64_t step; /* 0 or less counts as 1 */
  int32_t choice_count;
  int32_t locked;
} VantroLauncherCModOption;

typedef struct VantroLauncherCModChoice {
  char value[128];
  char label[128]; /* empty: the value is shown */
} VantroLauncherCModChoice;

typedef struct VantroLauncherCModVersion {
  char label[32];
  int32_t current;
} VantroLauncherCModVersion;

/* A validation finding of a feature, or a package that failed to load. level 2 is an error. */
typedef struct VantroLauncherCModIssue {
  int32_t level;
  char resource[192];
  char message[512];
  char involved_a[96];
  char involved_b[96];
} VantroLauncherCModIssue;

/* A file or folder a feature asks for; kind "directory" or "folder" asks for a folder. */
typedef struct VantroLauncherCModResource {
  char id[VANTRO_LAUNCHER_MOD_ID];
  char label[128];
  char description[512];
  char path[1024];
  char status[256];
  char patterns[128]; /* ','-separated, not trimmed, empty pieces dropped */
  char filter_name[128];
  int32_t required;
  int32_t verified;
  char kind[64];
} VantroLauncherCModResource;

typedef VantroLauncherCModPackage VantroModPkg;
typedef VantroLauncherCModOption VantroModOpt;

typedef struct VantroLauncherCModCallbacks {
  void* user_data;
  int32_t (*package_count)(void* user_data);
  int32_t (*get_package)(void* user_data, int32_t index, VantroModPkg* out);
  int32_t (*get_package_option)(void* user_data, const VantroModPkg* package, int32_t index, VantroModOpt* out);
  int32_t (*get_package_option_choice)(void* user_data, const VantroModPkg* package, const VantroModOpt* option,
                                       int32_t index, VantroLauncherCModChoice* out);
  int32_t (*package_version_count)(void* user_data, const VantroModPkg* package);
  int32_t (*get_package_version)(void* user_data, const VantroModPkg* package, int32_t index,
                                 VantroLauncherCModVersion* out);
  int32_t (*install_package)(void* user_data, const char* path);
  int32_t (*remove_package)(void* user_data, const VantroModPkg* package, const char* version);
  int32_t (*set_package_enabled)(void* user_data, const VantroModPkg* package, int32_t enabled);
  int32_t (*select_package_version)(void* user_data, const VantroModPkg* package,
                                    const VantroLauncherCModVersion* version);
  int32_t (*set_package_option)(void* user_data, const VantroModPkg* package, const VantroModOpt* option,
                                const char* value);
  int32_t (*apply_for_play)(void* user_data, const char* rom_path);
  const char* (*last_error)(void* user_data); /* null or empty: no text */
  int32_t (*feature_count)(void* user_data);
  int32_t (*get_feature)(void* user_data, int32_t index, VantroLauncherCModFeature* out);
  int32_t (*get_feature_option)(void* user_data, const char* package_id, const char* feature_id, int32_t index,
                                VantroModOpt* out);
  int32_t (*get_feature_option_choice)(void* user_data, const char* package_id, const char* feature_id,
                                       const VantroModOpt* option, int32_t index, VantroLauncherCModChoice* out);
  int32_t (*set_feature_enabled)(void* user_data, const char* package_id, const char* feature_id, int32_t enabled);
  int32_t (*set_feature_option)(void* user_data, const char* package_id, const char* feature_id,
                                const VantroModOpt* option, const char* value);
  int32_t (*feature_issue_count)(void* user_data, const char* package_id, const char* feature_id);
  int32_t (*get_feature_issue)(void* user_data, const char* package_id, const char* feature_id, int32_t index,
                               VantroLauncherCModIssue* out);
  const char* package_extension;   /* with the dot; null or empty: the built-in default */
  const char* package_filter_name; /* null or empty: the built-in default */
  int32_t (*apply_for_session)(void* user_data, const char* rom_path);
  int32_t (*feature_resource_count)(void* user_data, const char* package_id, const char* feature_id);
  int32_t (*get_feature_resource)(void* user_data, const char* package_id, const char* feature_id, int32_t index,
                                  VantroLauncherCModResource* out);
  int32_t (*set_feature_resource)(void* user_data, const char* package_id, const char* feature_id,
                                  const char* resource_id, const char* path); /* "" clears */
  int32_t (*failed_package_count)(void* user_data);
  int32_t (*get_failed_package)(void* user_data, int32_t index, VantroLauncherCModIssue* out);
  int32_t conceal_hidden; /* non-zero: features marked hidden are concealed */
} VantroLauncherCModCallbacks;

#ifdef __cplusplus
}
#endif

#endif
