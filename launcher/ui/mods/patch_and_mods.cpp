// View 4: the ROM patch box (when the host offers patching) and the frame of the mods page
// (when the host hands over a mods table): failed packages and the features/packages switch.
#include <cstdio>

#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/media/launcher_rom_patch.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/mods/mod_views.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

// Draws one launcher page from two optional halves: a fixed-height box for choosing a ROM patch,
// shown when the model offers patching, and the mods area, shown when the model holds a mods
// table. The widgets are rebuilt from the model on each draw, and clicks go back through
// launcher_model calls or plain model fields. In the mods area the failed packages come first,
// then the feature list or the package list, as mod_show_packages decides. The mods helpers use
// the table unchecked, so draw_patch_and_mods tests it before calling them.
const char* T(const char* text) { return launcher_i18n_text(text); }

constexpr float kPatchBoxHeight = 170;
constexpr float kGapAfterBox = 8;
constexpr float kBrowseWidth = 95, kClearWidth = 70, kButtonHeight = 28, kButtonGap = 8;
constexpr size_t kElidedBytes = 384;
constexpr size_t kHeaderBytes = 128;

void draw_rom_patch(LauncherModel* model, const LauncherTheme& th) {
  eyebrow_tracked(T("ROM PATCH"));
  bool enabled = model->settings.rom_patch_enabled != 0;
  // ImGui flips the local copy; the stored setting changes through the toggle call, which is why
  // enabled is not written back here.
  if (ImGui::Checkbox(T("Enable ROM patch"), &enabled)) launcher_model_toggle_rom_patch(model);
  // Right-aligns the two buttons on the checkbox's row: with 400 pixels available the first starts
  // at 400 - 95 - 70 - 8 = 227.
  ImGui::SameLine(ImGui::GetContentRegionAvail().x - kBrowseWidth - kClearWidth - kButtonGap);
  if (ImGui::Button(T("Browse..."), ImVec2(kBrowseWidth, kButtonHeight))) {
    ui_pick_file(model, T("Select ROM patch"), {"*.ips", "*.ips32", "*.bps"}, T("ROM patches"),
                 [model](const char* path) {
                   // A null path leaves the current patch as it is. The callback keeps the model
                   // by pointer, so the model must outlive the pick.
                   if (path != nullptr) launcher_model_set_rom_patch(model, path);
                 });
  }
  ImGui::SameLine(0, kButtonGap);
  const char* path = model->settings.rom_patch_path;
  // Read once, before Clear can empty the path, so that BeginDisabled and EndDisabled stay paired
  // within the frame.
  const bool has_path = path[0] != '\0';
  if (!has_path) ImGui::BeginDisabled();
  if (ImGui::Button(T("Clear"), ImVec2(kClearWidth, kButtonHeight))) launcher_model_clear_rom_patch(model);
  if (!has_path) ImGui::EndDisabled();
  char shown[kElidedBytes];
  elide_left(has_path ? path : T("No patch selected"), ImGui::GetContentRegionAvail().x, shown, sizeof shown);
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::TextUnformatted(shown);
  ImGui::PopStyleColor();
  if (has_path && ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(path);
    ImGui::EndTooltip();
  }
  const char* status = model->rom_patch_text;
  if (status != nullptr && status[0] != '\0') {
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(status);
    ImGui::PopTextWrapPos();
  }
  if (model->patch_status[0] != '\0') {
    ImGui::PushStyleColor(ImGuiCol_Text, th.accent);
    ImGui::TextUnformatted(model->patch_status);
    ImGui::PopStyleColor();
  }
}

void draw_failed_packages(LauncherModel* model, const LauncherTheme& th) {
  const VantroLauncherCModCallbacks* t = model->mods;
  // Both entries are needed: a count without a getter would give a heading with nothing to list.
  if (t->failed_package_count == nullptr || t->get_failed_package == nullptr) return;
  const int32_t n = t->failed_package_count(t->user_data);
  if (n <= 0) return;
  char title[kHeaderBytes];
  std::snprintf(title, sizeof title, n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded",
                static_cast<int>(n));
  if (ImGui::CollapsingHeader(T(title), ImGuiTreeNodeFlags_DefaultOpen)) {
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::PushTextWrapPos(0);
    ImGui::TextUnformatted(T("These packages are not installed. Fix the package manifest and restart, or run the mod "
                             "package validator on the package's path to see what it reports."));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    for (int32_t j = 0; j < n; ++j) {
      VantroLauncherCModIssue issue{};
      // A zero return means no record for this index; the row is left out, though the heading
      // still counts it.
      if (t->get_failed_package(t->user_data, j, &issue) == 0) continue;
      mods::terminate(issue);
      ImGui::PushID(j);
      ImGui::PushStyleColor(ImGuiCol_Text, th.warn);
      ImGui::TextUnformatted(issue.message);
      ImGui::PopStyleColor();
      if (issue.resource[0] != '\0') {
        ImGui::PushTextWrapPos(0);
        ImGui::TextUnformatted(issue.resource);
        ImGui::PopTextWrapPos();
      }
      ImGui::PopID();
    }
    ImGui::Spacing();
  }
  ImGui::Separator();
  ImGui::Spacing();
}

void draw_mods_frame(LauncherModel* model, const LauncherTheme& th) {
  draw_failed_packages(model, th);
  if (!mods::feature_support(model->mods)) {
    // Without feature support there is no switch to draw, so the flag is forced to match the view
    // shown. It stays set if support appears later.
    model->mod_show_packages = true;
    draw_mod_packages(model, th);
    return;
  }
  // The radio buttons come before the flag is tested below, so a click changes the view in the
  // same frame.
  if (ImGui::RadioButton(T("Features"), !model->mod_show_packages)) model->mod_show_packages = false;
  ImGui::SameLine();
  if (ImGui::RadioButton(T("Installed packages"), model->mod_show_packages)) model->mod_show_packages = true;
  ImGui::Spacing();
  if (model->mod_show_packages)
    draw_mod_packages(model, th);
  else
    draw_mod_features(model, th);
}

}  // namespace

void draw_patch_and_mods(LauncherModel* model, const LauncherTheme& theme) {
  if (model == nullptr) return;
  if (model->rom_patch_offered) {
    ImGui::BeginChild("##rom_patch", ImVec2(0, kPatchBoxHeight), true);
    draw_rom_patch(model, theme);
    // ImGui wants EndChild whatever BeginChild returned, so the result is not tested.
    ImGui::EndChild();
    if (model->mods != nullptr) ImGui::Dummy(ImVec2(0, kGapAfterBox));
  }
  if (model->mods != nullptr) draw_mods_frame(model, theme);
}
