// The settings page's hotkeys panel: one button per offered hotkey showing its binding; a click
// arms a capture that the frame loop completes with the next key press.
#include <algorithm>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

constexpr int kHotkeyCount = 18;
constexpr float kNameGap = 16;
constexpr float kButtonWidth = 130;

void draw_hotkeys(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(launcher_i18n_text("HOTKEYS"));
  const uint32_t mask = settings_ui::hotkey_mask(m);
  // The widest name sets where every button of a column starts.
  bool shown[kHotkeyCount] = {};
  float label_width = 0;
  for (int i = 0; i < kHotkeyCount; ++i) {
    shown[i] = (mask & (1u << i)) != 0;
    if (shown[i])
      label_width = std::max(label_width, ImGui::CalcTextSize(launcher_i18n_text(launcher_hotkey_name(i))).x);
  }
  const int columns = settings_ui::hotkey_columns(ImGui::GetContentRegionAvail().x);
  if (!ImGui::BeginTable("hk", columns, 0)) return;
  for (int i = 0; i < kHotkeyCount; ++i) {
    if (!shown[i]) continue;
    // Translated before the cell opens, which resets the last item the test log reads.
    const char* name = launcher_i18n_text(launcher_hotkey_name(i));
    ImGui::TableNextColumn();
    ImGui::PushID(i);
    ImGui::AlignTextToFramePadding();
    settings_ui::coloured_text(name, th.text_dim);
    ImGui::SameLine(0, label_width + kNameGap - ImGui::CalcTextSize(name).x);
    if (m->hk_capture_active && m->hk_capture_index == i) {
      ImGui::PushStyleColor(ImGuiCol_Button, th.accent);
      if (ImGui::Button(launcher_i18n_text("[ press... ]"), ImVec2(kButtonWidth, 0))) launcher_model_begin_hk_capture(m, i);
      ImGui::PopStyleColor();
    } else {
      const char* bound = m->hotkey_rows[i];
      if (ImGui::Button(launcher_i18n_text(bound[0] != '\0' ? bound : "(unbound)"), ImVec2(kButtonWidth, 0)))
        launcher_model_begin_hk_capture(m, i);
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
  if (m->hk_capture_active && m->capture_notice[0] != '\0') settings_ui::coloured_text(m->capture_notice, th.warn);
}

}  // namespace

void panel_hotkeys_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  if (vui::begin_card("hotkeys", 0, true)) draw_hotkeys(model, *theme);
  vui::end_card();
}
