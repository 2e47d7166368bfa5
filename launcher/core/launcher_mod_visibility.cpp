// Which mod features and packages the mods views list, in one place: the list, the counts and
// the enable-all and disable-all actions all ask here.
#include "launcher/core/launcher_mod_visibility.h"

#include <cstring>

namespace {

bool conceals(const VantroLauncherCModCallbacks* t) { return t != nullptr && t->conceal_hidden != 0; }
bool usable(const VantroLauncherCModCallbacks* t) {
  return t != nullptr && t->feature_count != nullptr && t->get_feature != nullptr;
}

}  // namespace

extern "C" {

int launcher_mod_feature_concealed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature) {
  return feature != nullptr && feature->hidden != 0 && conceals(table) ? 1 : 0;
}

// With concealing off, or no table at all, a hidden feature is still listed once it is enabled, so
// the player can find it and turn it off.
int launcher_mod_feature_listed(const VantroLauncherCModCallbacks* table, const VantroLauncherCModFeature* feature) {
  if (feature == nullptr) return 0;
  if (feature->hidden == 0) return 1;
  if (conceals(table)) return 0;
  return feature->enabled != 0 ? 1 : 0;
}

// Answers 1 whenever the table gives no ground for hiding the package, including a missing id or
// missing feature functions.
int launcher_mod_package_listed(const VantroLauncherCModCallbacks* table, const char* package_id) {
  if (!usable(table) || package_id == nullptr || !conceals(table)) return 1;
  const int count = table->feature_count(table->user_data);
  bool hidden_seen = false;
  for (int i = 0; i < count; ++i) {
    VantroLauncherCModFeature f{};
    if (table->get_feature(table->user_data, i, &f) == 0) continue;
    // The host fills this fixed array, so the end is forced before strcmp reads it.
    f.package_id[sizeof f.package_id - 1] = '\0';
    if (std::strcmp(f.package_id, package_id) != 0) continue;
    if (f.hidden == 0) return 1;
    hidden_seen = true;
  }
  // Two hidden features give 0, but a package with no matching feature gives 1: having nothing to
  // show is not the same as being hidden.
  return hidden_seen ? 0 : 1;
}

int launcher_mod_listed_feature_count(const VantroLauncherCModCallbacks* table) {
  if (!usable(table)) return 0;
  const int count = table->feature_count(table->user_data);
  int listed = 0;
  for (int i = 0; i < count; ++i) {
    VantroLauncherCModFeature f{};
    // A record the host fails to fill is left out of the count.
    if (table->get_feature(table->user_data, i, &f) != 0 && launcher_mod_feature_listed(table, &f) != 0) ++listed;
  }
  return listed;
}

}  // extern "C"
