// The settings page's audio panel: sample rate, volume, output device, high-quality SPU, MSU-1
// music and, when the host has languages, the LOCALIZATION section.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

using settings_ui::kRowButtonHeight;
using settings_ui::row_button;
using settings_ui::row_label;

constexpr float kControlWidth = 150;
constexpr float kStepButtonWidth = 32;
// A fixed width for the number keeps the plus button in place when the text grows from "5%" to
// "100%".
constexpr float kVolumeBoxWidth = 74;
constexpr float kVolumeGap = 6;
constexpr int kVolumeStep = 5;
constexpr float kHelpGap = 6;
constexpr float kHelpWrap = 360;
constexpr float kPathGap = 14;
constexpr float kBrowseWidth = 78;
constexpr float kLocalizationGap = 6;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Draws minus, number and plus on one line. The two presses are remembered and applied after the
// whole row is drawn, so the number shown changes in the next frame.
void volume_row(LauncherModel* m, const LauncherTheme& th) {
  row_label(tr("Volume"), kControlWidth, th);
  ImGui::PushID("vol");
  const bool minus = ImGui::Button(tr("-"), ImVec2(kStepButtonWidth, kRowButtonHeight));
  const char* plus_text = tr("+");
  ImGui::SameLine(0, kVolumeGap);
  // The left edge of the number's box, from which both the centred text and the plus button are
  // placed.
  const float box = ImGui::GetCursorPosX();
  char text[16];
  // Sixteen bytes hold any 32-bit value: "-2147483648%" is 12 characters plus the terminator.
  std::snprintf(text, sizeof text, "%d%s", m->settings.volume, "%");
  // Splits the spare width evenly. A text 30 wide starts (74 - 30) * 0.5 = 22 into the box.
  ImGui::SetCursorPosX(box + (kVolumeBoxWidth - ImGui::CalcTextSize(text).x) * 0.5f);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::SameLine();
  // Measured from the box and not from the text, so plus starts 74 + 6 = 80 after the box's left
  // edge for any number.
  ImGui::SetCursorPosX(box + kVolumeBoxWidth + kVolumeGap);
  const bool plus = ImGui::Button(plus_text, ImVec2(kStepButtonWidth, kRowButtonHeight));
  ImGui::PopID();
  // At most one step of 5 is applied per frame, and plus wins if both were pressed.
  if (plus) launcher_model_volume_delta(m, kVolumeStep);
  else if (minus) launcher_model_volume_delta(m, -kVolumeStep);
}

// An empty stored name stands for the system default. The closed box then shows the model's own
// label, translated, in place of a device name.
void device_row(LauncherModel* m, const LauncherTheme& th) {
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(tr("Output device"), th.text_dim);
  ImGui::SameLine(0, th.space_m);
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  const char* stored = m->settings.audio_device;
  // Device names are the system's own: shown as they are.
  if (!ImGui::BeginCombo("##audiodev", stored[0] != '\0' ? stored : tr(launcher_model_audio_device_label(m)))) return;
  // Null asks the model for the system default. The entry comes before the device list, so it can
  // be chosen whatever the list holds.
  if (ImGui::Selectable(tr("(system default)"), stored[0] == '\0')) launcher_model_set_audio_device(m, nullptr);
  for (int i = 0; i < m->audio_device_count; ++i) {
    const char* name = m->audio_device_names[i];
    if (name == nullptr || name[0] == '\0') continue;
    // Two devices may report the same name, and the index keeps their entries apart.
    ImGui::PushID(i);
    if (ImGui::Selectable(name, std::strcmp(name, stored) == 0)) launcher_model_set_audio_device(m, name);
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void spu_row(LauncherModel* m, const LauncherTheme& th) {
  if (settings_ui::row_checkbox("High-quality SPU", "##spuhq", m->settings.spu_hq != 0, th))
    launcher_model_toggle_spu_hq(m);
}

void msu1_rows(LauncherModel* m, const LauncherTheme& th) {
  bool on = m->settings.msu1_enabled != 0;
  if (ImGui::Checkbox(tr("Enable MSU-1 music"), &on)) launcher_model_toggle_msu1(m);
  // The host may supply no help text; the "(?)" marker is then left out and the path follows the
  // checkbox directly.
  const char* help = m->host_text_a;
  if (help != nullptr && help[0] != '\0') {
    ImGui::SameLine(0, kHelpGap);
    settings_ui::coloured_text(tr("(?)"), th.accent);
    if (ImGui::IsItemHovered()) {
      ImGui::BeginTooltip();
      // Without a wrap position a long help text would run on as one wide line. The matching pop
      // must come before the tooltip ends.
      ImGui::PushTextWrapPos(kHelpWrap);
      ImGui::TextUnformatted(tr(help));
      ImGui::PopTextWrapPos();
      ImGui::EndTooltip();
    }
  }
  ImGui::SameLine(0, kPathGap);
  // Reserves the Browse button and a gap before the path is measured, with kMinPathWidth as the
  // lower limit.
  const float width = std::max(settings_ui::kMinPathWidth, ImGui::GetContentRegionAvail().x - kBrowseWidth - th.space_s);
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(settings_ui::elided(m->settings.msu1_dir, tr("(not set)"), width).c_str(), th.text_dim);
  ImGui::SameLine();
  settings_ui::align_right(kBrowseWidth);
  if (ImGui::Button(tr("Browse"), ImVec2(kBrowseWidth, kRowButtonHeight))) {
    // Runs with the pick's result and uses the bare model pointer, which must still be valid then.
    // Null keeps the stored folder.
    ui_pick_folder(m, tr("Select MSU-1 music folder"), [m](const char* dir) {
      if (dir != nullptr) launcher_model_set_msu1_dir(m, dir);
    });
  }
}

}  // namespace

void draw_audio_controls(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(tr("AUDIO"));
  // The sample rate row is hidden only by a profile whose audio_flag is set. Without a profile it
  // is shown.
  if (m->profile == nullptr || m->profile->audio_flag == 0) {
    if (row_button("Sample rate", launcher_model_freq_label(m), kControlWidth, th)) launcher_model_cycle_freq(m);
  }
  volume_row(m, th);
  // Both tests are needed, because device_row indexes the name array up to the count without
  // checking the array itself.
  if (m->audio_device_count > 0 && m->audio_device_names != nullptr) device_row(m, th);
  if (m->audio_option_offered) spu_row(m, th);
  if (m->msu1_offered) msu1_rows(m, th);
  if (m->language_count > 0) {
    settings_ui::row_gap(kLocalizationGap);
    eyebrow_tracked(tr("LOCALIZATION"));
    if (row_button("Language", launcher_model_language_label(m), kControlWidth, th))
      launcher_model_cycle_language(m);
  }
}

void panel_audio_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  // When the panel has the page to itself it becomes a plain child; a size of 0, 0 makes that fill
  // the remaining space. Otherwise it is drawn as a card.
  if (settings_ui::audio_fills_page(model, g_settings_two_col)) {
    if (ImGui::BeginChild("audio", ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
      draw_audio_controls(model, *theme);
    // ImGui wants EndChild even when BeginChild returned false, so it stands outside the test.
    ImGui::EndChild();
    return;
  }
  if (vui::begin_card("audio", 0, true)) draw_audio_controls(model, *theme);
  vui::end_card();
}
