// The installed-packages pane of view 4: toolbar, the list of packages and the selected
// package's details, enabling, version rollback, removal and options.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_mod_visibility.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/mods/mod_links.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

const char* T(const char* text) { return launcher_i18n_text(text); }

constexpr float kSearchWidth = 300;
constexpr float kListWidth = 300;
constexpr float kEntryHeight = 52;
constexpr float kVersionWidth = 170;
constexpr float kModalButtonWidth = 110;
constexpr size_t kInstallLabelChars = 95;
constexpr size_t kPatternChars = 63;
constexpr size_t kEntryLabelChars = 195;
constexpr size_t kOptionSearchChars = 511;
// draw_mod_option_row takes a bare pointer and writes up to its own 128-byte limit, so buffers
// passed to it must be at least that large.
constexpr size_t kEditBytes = 128;
// This is the popup's id as well as its title: OpenPopup and BeginPopupModal must be given the
// same string or the dialog never opens.
constexpr const char* kRemoveModal = "Remove mod package?";

// Clears the record before the host fills it, so fields the host leaves alone read as empty or
// zero, then terminates its strings so they can be used as C strings. On false, the record must
// not be shown.
bool fetch_package(const VantroLauncherCModCallbacks* t, int32_t index, VantroLauncherCModPackage* out) {
  *out = VantroLauncherCModPackage{};
  if (t->get_package(t->user_data, index, out) == 0) return false;
  mods::terminate(*out);
  return true;
}

bool listed(const VantroLauncherCModCallbacks* t, const VantroLauncherCModPackage& p) {
  return launcher_mod_package_listed(t, p.id) != 0;
}

void draw_toolbar(LauncherModel* model, const LauncherTheme& th) {
  const VantroLauncherCModCallbacks* t = model->mods;
  char label[kInstallLabelChars + 1];
  std::snprintf(label, sizeof label, "%s %s", T("Install"), mods::package_extension(t));
  if (ImGui::Button(label)) {
    char pattern[kPatternChars + 1];
    std::snprintf(pattern, sizeof pattern, "*%s", mods::package_extension(t));
    // The callback keeps copies of the two pointers and nothing from this stack frame, so model
    // and table must still be valid when it runs.
    VantroLauncherCModCallbacks* table = model->mods;
    ui_pick_file(model, T("Install Mod Package"), {pattern}, mods::package_filter_name(t),
                 [model, table](const char* path) {
                   // A null path means there is nothing to install, and the status text stays as
                   // it was.
                   if (path == nullptr) return;
                   // A table without an install entry takes the same failure path as an install
                   // that returns zero.
                   if (table->install_package != nullptr && table->install_package(table->user_data, path) != 0)
                     mods::set_status(model, T("Package installed. Changes apply when you press PLAY."));
                   else
                     report_mod_failure(model);
                 });
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kSearchWidth);
  ImGui::InputTextWithHint("##mod_search", T("Search mods and options..."), model->mod_search,
                           sizeof model->mod_search);
  if (model->mod_error[0] != '\0') {
    ImGui::SameLine();
    text_coloured(th.warn, model->mod_error);
  }
  ImGui::Spacing();
}

// Lists the packages that pass both the visibility check and the search, and keeps the selection
// on a listed one. The selection is the host's package index, not the row number, so skipped
// packages do not shift it.
void draw_list(LauncherModel* model, const LauncherTheme& th, bool features) {
  const VantroLauncherCModCallbacks* t = model->mods;
  ImGui::BeginChild("##mod_list", ImVec2(kListWidth, 0), true);
  const int32_t count = t->package_count(t->user_data);
  if (count < 1) {
    text_coloured(th.text_dim, T("No matching packages."));
    ImGui::EndChild();
    return;
  }
  int32_t first_listed = -1, shown = 0;
  bool selection_listed = false;
  for (int32_t i = 0; i < count; ++i) {
    VantroLauncherCModPackage p;
    if (!fetch_package(t, i, &p) || !listed(t, p)) continue;
    if (first_listed < 0) first_listed = i;
    // Noted before the search filter on purpose: a selected package that the search hides still
    // counts as listed, so typing a query does not change the selection.
    if (model->mod_package_selected == i) selection_listed = true;
    if (!mod_text_matches(model->mod_search, p)) continue;
    ++shown;
    // The index keeps rows apart when two packages have the same name and version, since the
    // visible label is otherwise the id.
    ImGui::PushID(i);
    char label[kEntryLabelChars + 1];
    if (features)
      std::snprintf(label, sizeof label, "%s\n%s", p.name, p.version);
    else
      std::snprintf(label, sizeof label, "%s\n%s  %s", p.name, p.version,
                    p.enabled != 0 ? T("[enabled]") : T("[disabled]"));
    if (ImGui::Selectable(label, model->mod_package_selected == i, 0, ImVec2(0, kEntryHeight)))
      model->mod_package_selected = i;
    if (p.warning != 0) text_coloured(th.warn, p.notice);
    ImGui::PopID();
  }
  if (shown == 0) text_coloured(th.text_dim, T("No matching packages."));
  // Moves the selection only when its package is not listed. With package 0 unlisted, 1 and 2
  // listed and 0 selected, the selection becomes 1. If none is listed it stays, and draw_detail
  // shows its hint instead.
  if (first_listed >= 0 && !selection_listed) model->mod_package_selected = first_listed;
  ImGui::EndChild();
}

// Draws nothing unless the table has all three version entries and the package has at least two
// versions to choose from.
void draw_version_picker(LauncherModel* model, const VantroLauncherCModPackage& p) {
  const VantroLauncherCModCallbacks* t = model->mods;
  if (t->package_version_count == nullptr || t->get_package_version == nullptr || t->select_package_version == nullptr)
    return;
  const int32_t count = t->package_version_count(t->user_data, &p);
  if (count <= 1) return;
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kVersionWidth);
  const bool open = ImGui::BeginCombo("##mod_version", p.version);
  // Read before the entries are drawn, because each of them becomes the last item and hover would
  // then describe an entry instead of the combo box.
  const bool hovered = ImGui::IsItemHovered();
  if (open) {
    for (int32_t i = 0; i < count; ++i) {
      VantroLauncherCModVersion v{};
      if (t->get_package_version(t->user_data, &p, i, &v) == 0) continue;
      mods::terminate(v);
      ImGui::PushID(i);
      // The host is called only when an entry is clicked; a zero return is reported. The combo
      // shows the new version once the package is fetched again on a later frame.
      if (ImGui::Selectable(v.label, v.current != 0) && t->select_package_version(t->user_data, &p, &v) == 0)
        report_mod_failure(model);
      if (v.current != 0) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  if (hovered) ImGui::SetTooltip("%s", T("Select an installed version (rollback)"));
}

void draw_remove(LauncherModel* model, const VantroLauncherCModPackage& p) {
  const VantroLauncherCModCallbacks* t = model->mods;
  ImGui::SameLine();
  if (ImGui::Button(T("Remove"))) ImGui::OpenPopup(kRemoveModal);
  // Runs on each frame, not just after the click, since the dialog stays open across frames.
  // EndPopup may be called only when this returned true.
  if (!ImGui::BeginPopupModal(kRemoveModal, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  char question[512];
  std::snprintf(question, sizeof question, "Remove %s %s from this installation?", p.name, p.version);
  text_wrapped(question);
  if (ImGui::Button(T("Cancel"), ImVec2(kModalButtonWidth, 0))) ImGui::CloseCurrentPopup();
  ImGui::SameLine();
  if (ImGui::Button(T("Remove"), ImVec2(kModalButtonWidth, 0))) {
    if (t->remove_package != nullptr && t->remove_package(t->user_data, &p, p.version) != 0) {
      // Removal shifts later packages down, so the selection steps back one: removing index 2
      // selects 1, while removing index 0 keeps 0. The next draw_list moves it on if that package
      // is not listed.
      if (model->mod_package_selected > 0) --model->mod_package_selected;
    } else {
      report_mod_failure(model);
    }
    // Closes after a failure too; the reason then appears in the toolbar.
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// The option shows while the search matches its label, or its description and group.
bool option_matches(const char* query, const VantroLauncherCModPackage& p, const VantroLauncherCModOption& o) {
  if (query[0] == '\0') return true;
  // The probe lets mod_text_matches do the search with the option's texts in place of the
  // package's name and description. The package's id and author stay in it, so a query found in
  // either shows all of its options.
  VantroLauncherCModPackage probe = p;
  launcher_text::copy(probe.name, o.label);
  const std::string description = std::string(o.description) + " " + o.group;
  // The group is appended last, so it is the first part lost when a long description reaches the
  // limit.
  launcher_text::copy(probe.description, description.substr(0, kOptionSearchChars).c_str());
  return mod_text_matches(query, probe);
}

void draw_options(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCModPackage& p) {
  const VantroLauncherCModCallbacks* t = model->mods;
  if (t->get_package_option == nullptr) return;
  std::string heading;
  for (int32_t i = 0; i < p.option_count; ++i) {
    VantroLauncherCModOption o{};
    if (t->get_package_option(t->user_data, &p, i, &o) == 0) continue;
    mods::terminate(o);
    if (!option_matches(model->mod_search, p, o)) continue;
    // Compares with the group of the last option shown, so options of one group must arrive
    // together: groups A, A, B give two headings, but A, B, A give three. Options hidden by the
    // search never start a heading.
    if (heading != o.group) {
      heading = o.group;
      ImGui::Spacing();
      ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
      ImGui::TextUnformatted(o.group[0] != '\0' ? o.group : T("General"));
      ImGui::PopStyleColor();
      ImGui::Separator();
    }
    // The editors use fixed widget labels such as "##integer" and keep their working values by
    // widget id, so without the option id here all integer rows would share one value.
    ImGui::PushID(o.id);
    char edit[kEditBytes];
    // Holds references to p and o, which is fine because it is used only within this iteration. A
    // missing choice entry yields no choices.
    const ModChoiceFetch fetch = [t, &p, &o](int32_t index, VantroLauncherCModChoice* out) {
      return t->get_package_option_choice != nullptr &&
             t->get_package_option_choice(t->user_data, &p, &o, index, out) != 0;
    };
    // True means a finished edit, with the new value as text in edit. Only then is the setter
    // called, and a missing setter counts as a failure.
    if (draw_mod_option_row(o, fetch, edit) &&
        (t->set_package_option == nullptr || t->set_package_option(t->user_data, &p, &o, edit) == 0))
      report_mod_failure(model);
    ImGui::PopID();
  }
}

void draw_detail(LauncherModel* model, const LauncherTheme& th, bool features) {
  const VantroLauncherCModCallbacks* t = model->mods;
  ImGui::SameLine();
  ImGui::BeginChild("##mod_detail", ImVec2(0, 0), true);
  VantroLauncherCModPackage p;
  // The index is checked again because it can be stale, for instance when the list is empty; a
  // failed fetch or an unlisted package leads to the hint.
  if (!fetch_package(t, model->mod_package_selected, &p) || !listed(t, p)) {
    text_coloured(th.text_dim, T("Install or select a package to configure it."));
    ImGui::EndChild();
    return;
  }
  text_coloured(th.accent_text, p.name);
  ImGui::SameLine();
  text_coloured(th.text_dim, p.version);
  if (p.author[0] != '\0') draw_linkified_mod_author(p.author, p.author_links, p.author_link_count, th);
  if (p.description[0] != '\0') text_wrapped(p.description);
  if (p.source_url[0] != '\0') {
    text_coloured(th.text_dim, T("Source: "));
    ImGui::SameLine(0, 0);
    mods::text_link_open_url(p.source_label[0] != '\0' ? p.source_label : T("Project page"), p.source_url);
  }
  if (p.license[0] != '\0') {
    char license[96];
    std::snprintf(license, sizeof license, "License: %s", p.license);
    text_coloured(th.text_dim, license);
  }
  ImGui::Spacing();
  if (!features) {
    bool enabled = p.enabled != 0;
    // The checkbox changes a local copy only. The next frame reads the host's record again, so a
    // refused change shows as the old state.
    if (ImGui::Checkbox(T("Enabled"), &enabled) &&
        (t->set_package_enabled == nullptr || t->set_package_enabled(t->user_data, &p, enabled ? 1 : 0) == 0))
      report_mod_failure(model);
  }
  draw_version_picker(model, p);
  if (p.removable != 0) draw_remove(model, p);
  ImGui::Separator();
  if (!features) draw_options(model, th, p);
  ImGui::EndChild();
}

}  // namespace

// The whole query is one substring, not separate words, and case is ignored. The fields are joined
// by spaces, so a query can span two of them: "foo bar" finds a package named Foo with id bar. A
// null or empty query matches everything.
bool mod_text_matches(const char* query, const VantroLauncherCModPackage& package) {
  if (query == nullptr || query[0] == '\0') return true;
  std::string text = std::string(package.name) + " " + package.id + " " + package.author + " " + package.description;
  return mods::lower_ascii(std::move(text)).find(mods::lower_ascii(query)) != std::string::npos;
}

// The availability check here is what lets the helpers call package_count and get_package without
// testing them. The list must come before the details, as it may correct the selection that
// draw_detail reads in the same frame.
void draw_mod_packages(LauncherModel* model, const LauncherTheme& theme) {
  if (model == nullptr || !mods::packages_available(model->mods)) return;
  const bool features = mods::feature_support(model->mods);
  draw_toolbar(model, theme);
  draw_list(model, theme, features);
  draw_detail(model, theme, features);
}
