// What the launcher relies on in the host's mods table: which groups of entries are present,
// the status line on a failed call, and the built-in defaults for package files.
#ifndef GBAVANTRO_LAUNCHER_MOD_TABLE_H
#define GBAVANTRO_LAUNCHER_MOD_TABLE_H

#include <string>

#include "launcher/core/launcher_mod_records.h"
#include "launcher/core/launcher_records.h"

namespace mods {

// package_count and get_package.
bool packages_available(const VantroLauncherCModCallbacks* table);
// feature_count, get_feature, get_feature_option, set_feature_enabled and set_feature_option.
bool feature_support(const VantroLauncherCModCallbacks* table);
// The host's package extension (with its dot) and filter description, or ours.
const char* package_extension(const VantroLauncherCModCallbacks* table);
const char* package_filter_name(const VantroLauncherCModCallbacks* table);
// A host may fill a text field to its last byte: each record is terminated before it is read.
void terminate(VantroLauncherCModPackage& r);
void terminate(VantroLauncherCModFeature& r);
void terminate(VantroLauncherCModOption& r);
void terminate(VantroLauncherCModChoice& r);
void terminate(VantroLauncherCModVersion& r);
void terminate(VantroLauncherCModIssue& r);
void terminate(VantroLauncherCModResource& r);
// ASCII letters lowered, for the searches.
std::string lower_ascii(std::string text);
// Writes the status line (cut to its buffer).
void set_status(LauncherModel* model, const char* text);

}  // namespace mods

// After a refused call or a missing entry: the host's last_error text when it has one, else
// "The mod operation failed.", into mod_error.
void report_mod_failure(LauncherModel* model);
// Play and resume: applies the enabled mods to the game about to start. True when the game may
// start (no table, no entry, or the host agreed); a refusal is reported.
bool apply_mods_for_play(LauncherModel* model);
// True when an enabled feature adds camera input: the controller page then shows its 3D CAMERA card.
bool mods_camera_feature_active(const LauncherModel* model);

#endif
