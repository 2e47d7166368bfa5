// The mods views of view 4: the installed-packages pane, the features pane with its detail pane,
// and the option editors both share. They talk to the host only through the model's mods table.
#ifndef GBAVANTRO_LAUNCHER_MOD_VIEWS_H
#define GBAVANTRO_LAUNCHER_MOD_VIEWS_H

#include <cstddef>
#include <cstdint>
#include <functional>

#include "launcher/core/launcher_mod_records.h"
#include "launcher/core/launcher_records.h"
#include "launcher/ui/launcher_theme.h"

// One feature as the features list shows it: its host index and the record fetched this frame.
struct ModFeatureListItem {
  int32_t index;
  VantroLauncherCModFeature feature;
};

void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme);
bool mod_text_matches(const char* query, const VantroLauncherCModPackage& package);
// "by: " and the author line, with the names that have link entries drawn as links.
void draw_linkified_mod_author(const char* author, const VantroLauncherCModAuthorLink* links, int32_t link_count,
                               const LauncherTheme& theme);

void draw_mod_features(LauncherModel* model, const LauncherTheme& theme);
bool mod_feature_text_matches(const char* query, const VantroLauncherCModFeature& feature);
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b);
// Enable all / Disable all: all or nothing, undone in reverse on the first refusal.
void set_all_mod_features(LauncherModel* model, bool enable);
// The right-hand pane of the features view; listed is the number of listed features.
void draw_mod_feature_detail(LauncherModel* model, const LauncherTheme& theme, int listed);

// Option editors: true when a new value was committed into out (callers pass 128 bytes).
bool draw_mod_integer_option(const VantroLauncherCModOption& option, char* out, size_t out_size);
bool draw_mod_text_option(const VantroLauncherCModOption& option, char* out, size_t out_size);
// The option row both detail panes draw: one control by the option's kind. edit (128 bytes)
// starts as the option's value and holds the value to store when the row reports a change.
// fetch_choice fills choice i of a choice option; false leaves it out.
using ModChoiceFetch = std::function<bool(int32_t index, VantroLauncherCModChoice* out)>;
bool draw_mod_option_row(const VantroLauncherCModOption& option, const ModChoiceFetch& fetch_choice, char* edit);
// The integer editor's commit rule: limited to max, then to min, then stepped down from min
// (a step of 0 or less counts as 1).
int64_t mod_integer_commit_value(int64_t value, int64_t min, int64_t max, int64_t step);

#endif
