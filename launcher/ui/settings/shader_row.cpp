// The display panel's "Shader" row: a preset list rescanned each frame it shows, a file pick,
// the presets folder opened in the desktop's file manager, and Clear.
#include <algorithm>
#include <filesystem>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/settings/display_rows.h"
#include "launcher/ui/settings/settings_rows.h"
#include "launcher/ui/settings/shader_presets.h"

namespace {

constexpr float kMinComboWidth = 120;
constexpr float kBrowseWidth = 78;
constexpr float kFolderWidth = 72;
constexpr float kClearWidth = 64;
constexpr const char* kPresetsFolder = "assets/shaders";

const char* tr(const char* text) { return launcher_i18n_text(text); }

// The stored text is a string of its own, so the setter does not receive a pointer into the preset
// list.
void choose(LauncherModel* m, const ShaderPresetEntry& entry) {
  const std::string stored = shader_stored_path(entry.path, m->system_name, asset(kPresetsFolder));
  launcher_model_set_shader_path(m, stored.c_str());
}

// Draws the closed box with preview, or the open list with None, the presets and, if needed,
// Custom. EndCombo belongs inside the branch because ImGui allows it only after BeginCombo
// returned true.
void preset_combo(LauncherModel* m, const char* preview, float width) {
  const char* stored = m->settings.shader_path;
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo("##shader_preset", preview);
  if (open) {
    refresh_shader_presets();
    if (ImGui::Selectable(tr("None"), stored[0] == '\0')) launcher_model_clear_shader_path(m);
    // Records whether some preset is the stored file; if none is, the Custom entry below stands
    // for it.
    bool matched = false;
    for (std::size_t i = 0; i < g_shader_presets.size(); ++i) {
      const ShaderPresetEntry& entry = g_shader_presets[i];
      const bool selected = shader_path_matches(entry.path, stored);
      matched = matched || selected;
      // Labels can repeat: "a-b.glsl" and "a_b.glsl" both read "A B". The index in the ID stack
      // keeps their items distinct.
      ImGui::PushID(static_cast<int>(i));
      // Preset labels come from file names: shown as they are.
      const bool picked = ImGui::Selectable(entry.label.c_str(), selected);
      ImGui::PopID();
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", entry.path.c_str());
      if (picked) {
        choose(m, entry);
        break;  // the list may be rebuilt by the next call; stop reading it now
      }
    }
    // A stored file outside the list still appears as the current choice, but disabled, as there
    // is nothing to pick.
    if (stored[0] != '\0' && !matched) {
      ImGui::BeginDisabled();
      ImGui::Selectable(tr("Custom"), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  }
  // With the list closed the last item is the combo box itself, so hovering it shows the stored
  // path that the preview shortens to a label.
  if (!open && m->settings.shader_path[0] != '\0' && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", m->settings.shader_path);
}

void open_presets_folder() {
  const std::string folder = asset(kPresetsFolder);
  std::error_code ec;
  // Created first so that the file manager has a folder to open even before any preset was added.
  std::filesystem::create_directories(folder, ec);  // errors ignored: the open then reports its own
  vui::open_in_shell(folder.c_str());
}

}  // namespace

void draw_shader_row(LauncherModel* m, const LauncherTheme& th) {
  if (m == nullptr || !m->shader_offered) return;
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(tr("Shader"), th.text_dim);
  ImGui::SameLine(0, th.space_m);
  const float g = th.space_s;
  const float avail = ImGui::GetContentRegionAvail().x;
  refresh_shader_presets();
  const char* stored = m->settings.shader_path;
  // Holds a copy of the label, because preset_combo rescans when open and would invalidate a
  // pointer into the list.
  std::string preview = stored[0] != '\0' ? tr("Custom") : tr("None");
  for (const ShaderPresetEntry& entry : g_shader_presets) {
    if (shader_path_matches(entry.path, stored)) {
      preview = entry.label;
      break;
    }
  }
  // The combo takes what three buttons and three gaps leave: with 600 available and a gap of 8,
  // 600 - 78 - 72 - 64 - 24 = 362. Below 120 the minimum applies and the buttons move past the
  // edge.
  preset_combo(m, preview.c_str(), std::max(kMinComboWidth, avail - kBrowseWidth - kFolderWidth - kClearWidth - 3 * g));
  ImGui::SameLine(0, g);
  if (ImGui::Button(tr("Browse"), ImVec2(kBrowseWidth, settings_ui::kRowButtonHeight))) {
    // The callback holds the model pointer, so the model must still exist when it runs. A null
    // path leaves the setting as it was.
    ui_pick_file(m, tr("Select GLSL shader"), {"*.glsl", "*.glslp"}, tr("GLSL shader (.glsl .glslp)"),
                 [m](const char* path) {
                   if (path != nullptr) launcher_model_set_shader_path(m, path);
                 });
  }
  ImGui::SameLine(0, g);
  if (ImGui::Button(tr("Folder"), ImVec2(kFolderWidth, settings_ui::kRowButtonHeight))) open_presets_folder();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Open assets/shaders to add presets."));
  ImGui::SameLine(0, g);
  // Read after the combo and Browse have run, and kept in a local so that Clear emptying the path
  // cannot separate BeginDisabled from EndDisabled.
  const bool none = m->settings.shader_path[0] == '\0';
  if (none) ImGui::BeginDisabled();
  if (ImGui::Button(tr("Clear"), ImVec2(kClearWidth, settings_ui::kRowButtonHeight))) launcher_model_clear_shader_path(m);
  if (none) ImGui::EndDisabled();
}
