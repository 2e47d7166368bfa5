// The features pane of view 4: toolbar with Enable all / Disable all, the grouped, sorted and
// searchable list of features, and beside it the selected feature's detail pane.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_mod_visibility.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

const char* T(const char* text) { return launcher_i18n_text(text); }

constexpr float kSearchWidth = 300;
constexpr float kListWidth = 330;
constexpr float kRowHeight = 44;
// These three limits leave out the terminator, which is why the buffers are declared one byte
// larger.
constexpr size_t kInstallLabelChars = 95;
constexpr size_t kPatternChars = 63;
constexpr size_t kRowLabelChars = 319;
constexpr const char* kExperimentalText =
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong.";
constexpr const char* kDeveloperText =
    "A work-in-progress instrument rather than a player feature. Released builds do not include it -- you are "
    "seeing it because this is a local build.";

// Fetches one feature into a zeroed record, so members the host does not set read as empty or 0.
// On failure the record has not passed through mods::terminate and must not be used.
bool fetch_feature(const VantroLauncherCModCallbacks* t, int32_t index, VantroLauncherCModFeature* out) {
  *out = VantroLauncherCModFeature{};
  if (t->get_feature(t->user_data, index, out) == 0) return false;
  mods::terminate(*out);
  return true;
}

// What one frame's list holds.
struct FeatureList {
  std::vector<ModFeatureListItem> items;
  // Counted before the search filter: 3 listed with no items means that the search hid them all,
  // which selects the "No matching features." message.
  int32_t listed = 0;
};

// Rebuilds the list from the host on each call and repairs the model's selection on the way, so it
// has to run before the list and the detail pane are drawn.
FeatureList build_list(LauncherModel* model, int32_t count) {
  const VantroLauncherCModCallbacks* t = model->mods;
  FeatureList list;
  if (count <= 0) {
    model->mod_feature_selected = 0;
    return list;
  }
  // The selection is a host index, not a row number. If index 4 was selected and only 3 features
  // remain, it becomes 2.
  if (model->mod_feature_selected >= count) model->mod_feature_selected = count - 1;
  int32_t first_listed = -1;
  bool selection_listed = false;
  for (int32_t i = 0; i < count; ++i) {
    ModFeatureListItem item{};
    item.index = i;
    // Skipped features still use up their index, so the indices in the list can have gaps.
    if (!fetch_feature(t, i, &item.feature) || launcher_mod_feature_listed(t, &item.feature) == 0) continue;
    ++list.listed;
    if (first_listed < 0) first_listed = i;
    // Being listed is enough to keep the selection; it need not match the search, so typing a
    // query does not switch the detail pane away from a feature.
    if (model->mod_feature_selected == i) selection_listed = true;
    if (mod_feature_text_matches(model->mod_search, item.feature)) list.items.push_back(item);
  }
  std::stable_sort(list.items.begin(), list.items.end(), mod_feature_less);
  // An unlisted selection moves to the top row as sorted, which is why sorting comes first. When
  // the search leaves no rows, it moves to the first listed host index.
  if (list.listed > 0 && !selection_listed)
    model->mod_feature_selected = list.items.empty() ? first_listed : list.items.front().index;
  return list;
}

void draw_toolbar(LauncherModel* model, const LauncherTheme& th) {
  const VantroLauncherCModCallbacks* t = model->mods;
  char label[kInstallLabelChars + 1];
  std::snprintf(label, sizeof label, "Install %s", mods::package_extension(t));
  if (ImGui::Button(label)) {
    char pattern[kPatternChars + 1];
    std::snprintf(pattern, sizeof pattern, "*%s", mods::package_extension(t));
    // The callback may run after this frame, so it copies the two pointers; the model and the
    // table have to be alive when it does.
    VantroLauncherCModCallbacks* table = model->mods;
    ui_pick_file(model, "Install Mod Package", {pattern}, mods::package_filter_name(t),
                 [model, table](const char* path) {
                   if (path == nullptr) return;
                   // A missing install callback is reported in the same way as a refused
                   // installation.
                   if (table->install_package != nullptr && table->install_package(table->user_data, path) != 0)
                     mods::set_status(model, T("Package installed. Changes apply when you press PLAY."));
                   else
                     report_mod_failure(model);
                 });
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Enable all"))) set_all_mod_features(model, true);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Enable every installed mod feature"));
  ImGui::SameLine();
  if (ImGui::Button(T("Disable all"))) set_all_mod_features(model, false);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", T("Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kSearchWidth);
  // Edits the model's search text in place. The toolbar is drawn before the list is built, so a
  // keystroke filters the rows in the same frame.
  ImGui::InputTextWithHint("##mod_search", T("Search features, groups, packages..."), model->mod_search,
                           sizeof model->mod_search);
  if (model->mod_error[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(model->mod_error);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();
}

// Asks about the item drawn last, so it has to be called directly after the badge. Both arguments
// are untranslated texts and are translated here.
void badge_tooltip(const char* word, const char* explanation) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::Text("%s\n%s", T(word), T(explanation));
  ImGui::EndTooltip();
}

void draw_row(LauncherModel* model, const LauncherTheme& th, const ModFeatureListItem& item) {
  const VantroLauncherCModCallbacks* t = model->mods;
  const VantroLauncherCModFeature& f = item.feature;
  // Package id and feature id together name a feature in the host calls, so both scope the row;
  // without them all the "##enabled" checkboxes would share one id.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  bool enabled = f.enabled != 0;
  // The checkbox flips a local copy only. The next frame fetches the state again, so a toggle the
  // host refused falls back to what the host holds.
  if (ImGui::Checkbox("##enabled", &enabled) &&
      t->set_feature_enabled(t->user_data, f.package_id, f.id, enabled ? 1 : 0) == 0)
    report_mod_failure(model);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s %s", T(enabled ? "Disable" : "Enable"), f.name);
  ImGui::SameLine();
  if (f.warning != 0) {
    text_coloured(th.warn, "!");
    if (ImGui::IsItemHovered() && f.notice[0] != '\0') ImGui::SetTooltip("%s", f.notice);
    ImGui::SameLine();
  }
  if (f.stability == 1 || f.stability == 2) {
    const bool experimental = f.stability == 1;
    text_coloured(experimental ? th.warn : th.accent_text, experimental ? "EXP" : "DEV");
    badge_tooltip(experimental ? "EXPERIMENTAL" : "DEVELOPER", experimental ? kExperimentalText : kDeveloperText);
    ImGui::SameLine();
  }
  char label[kRowLabelChars + 1];
  // Two lines of text: the name, then the package name or id with its version two spaces behind.
  // The Selectable is sized by kRowHeight rather than by the text.
  std::snprintf(label, sizeof label, "%s\n%s%s%s", f.name, f.package_name[0] != '\0' ? f.package_name : f.package_id,
                f.package_version[0] != '\0' ? "  " : "", f.package_version);
  if (ImGui::Selectable(label, model->mod_feature_selected == item.index, 0, ImVec2(0, kRowHeight)))
    model->mod_feature_selected = item.index;
  ImGui::PopID();
  ImGui::PopID();
}

void draw_list(LauncherModel* model, const LauncherTheme& th, const FeatureList& list) {
  ImGui::BeginChild("##mod_feature_list", ImVec2(kListWidth, 0), true);
  if (list.items.empty())
    text_coloured(th.text_dim, list.listed > 0 ? T("No matching features.") : T("No mod features installed."));
  // The items are sorted by group first, so a group is one unbroken run from run up to, but not
  // including, end: A, A, B gives 0 to 2 and 2 to 3. The first comparison is of an item with
  // itself, so the loop always advances.
  for (size_t run = 0; run < list.items.size();) {
    const char* group = list.items[run].feature.group;
    size_t end = run;
    while (end < list.items.size() && std::strcmp(list.items[end].feature.group, group) == 0) ++end;
    ImGui::PushID(group[0] != '\0' ? group : "##general");
    // Applied on each frame of an active search, so a match cannot stay hidden in a group the user
    // has collapsed.
    if (model->mod_search[0] != '\0') ImGui::SetNextItemOpen(true);
    if (ImGui::CollapsingHeader(group[0] != '\0' ? group : T("General"), ImGuiTreeNodeFlags_DefaultOpen))
      for (size_t i = run; i < end; ++i) draw_row(model, th, list.items[i]);
    ImGui::PopID();
    run = end;
  }
  ImGui::EndChild();
}

}  // namespace

// Group has to stay the first key because draw_list finds groups as runs. strcmp compares bytes,
// so ungrouped features come first and "Zoom" sorts before "audio". The two ids settle equal
// names.
bool mod_feature_less(const ModFeatureListItem& a, const ModFeatureListItem& b) {
  const VantroLauncherCModFeature &x = a.feature, &y = b.feature;
  if (const int c = std::strcmp(x.group, y.group); c != 0) return c < 0;
  if (const int c = std::strcmp(x.name, y.name); c != 0) return c < 0;
  if (const int c = std::strcmp(x.package_id, y.package_id); c != 0) return c < 0;
  return std::strcmp(x.id, y.id) < 0;
}

// The fields are joined with spaces and the query is sought as one piece, so several words must
// appear in that order. A match may span two fields: name "Wide" with id "ws" is found by "wide
// ws".
bool mod_feature_text_matches(const char* query, const VantroLauncherCModFeature& f) {
  if (query == nullptr || query[0] == '\0') return true;
  std::string text = std::string(f.name) + " " + f.id + " " + f.group + " " + f.author + " " + f.description + " " +
                     f.package_name + " " + f.package_id + " " + f.notice;
  // Adds the translated word, the same one the detail pane shows beside the name.
  if (f.stability == 1) text += std::string(" ") + T("EXPERIMENTAL");
  if (f.stability == 2) text += std::string(" ") + T("DEVELOPER");
  return mods::lower_ascii(std::move(text)).find(mods::lower_ascii(query)) != std::string::npos;
}

// Works in three steps: read every feature, change those that differ, and on the first refusal
// restore what was changed. An incomplete callback table makes it return without a status.
void set_all_mod_features(LauncherModel* model, bool enable) {
  if (model == nullptr || model->mods == nullptr) return;
  const VantroLauncherCModCallbacks* t = model->mods;
  if (t->feature_count == nullptr || t->get_feature == nullptr || t->set_feature_enabled == nullptr) return;
  const char* done = enable ? T("All mod features enabled. Changes apply on PLAY.")
                            : T("All mod features disabled. Changes apply on PLAY.");
  const int32_t n = t->feature_count(t->user_data);
  if (n < 1) {
    mods::set_status(model, done);
    return;
  }
  // Everything is read before the first change, so a failed fetch leaves the host untouched, and
  // the old states are at hand for the restore.
  std::vector<VantroLauncherCModFeature> snapshot(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (!fetch_feature(t, i, &snapshot[static_cast<size_t>(i)])) {
      report_mod_failure(model);
      return;
    }
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < snapshot.size(); ++i) {
    const VantroLauncherCModFeature& f = snapshot[i];
    // Concealed features are left as they are. Those already in the wanted state are skipped too,
    // so changed holds only what this call altered.
    if (launcher_mod_feature_concealed(t, &f) != 0 || (f.enabled != 0) == enable) continue;
    if (t->set_feature_enabled(t->user_data, f.package_id, f.id, enable ? 1 : 0) != 0) {
      changed.push_back(i);
      continue;
    }
    // All or nothing: keep the refusal's text, then put back what already changed, newest first.
    char first_error[256] = {};
    // Copied before the restore below, since those further host calls may replace the text behind
    // this pointer.
    const char* host_text = t->last_error != nullptr ? t->last_error(t->user_data) : nullptr;
    if (host_text != nullptr) std::snprintf(first_error, sizeof first_error, "%s", host_text);
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
      const VantroLauncherCModFeature& back = snapshot[*it];
      t->set_feature_enabled(t->user_data, back.package_id, back.id, back.enabled != 0 ? 1 : 0);
    }
    if (first_error[0] != '\0') mods::set_status(model, first_error);
    else report_mod_failure(model);
    return;
  }
  mods::set_status(model, done);
}

// The order of the calls carries the data: the toolbar may change the search and the enabled
// states, build_list then reads both and settles the selection, a click in the list may move it,
// and the detail pane reads it last.
void draw_mod_features(LauncherModel* model, const LauncherTheme& theme) {
  if (model == nullptr || !mods::feature_support(model->mods)) return;
  const int32_t count = model->mods->feature_count(model->mods->user_data);
  draw_toolbar(model, theme);
  const FeatureList list = build_list(model, count);
  draw_list(model, theme, list);
  ImGui::SameLine();
  draw_mod_feature_detail(model, theme, list.listed);
}
