// The settings page's system panel: the BIOS row with Browse and Clear, the PlayStation's return
// to OpenBIOS and its profile-guided FMV build.
#include <algorithm>
#include <cstring>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

constexpr float kBrowseWidth = 96;
constexpr float kButtonHeight = 34;
// Pushed as frame padding for the whole section, so it also sets how far AlignTextToFramePadding
// lowers the label and the path.
constexpr float kSectionPadX = 14, kSectionPadY = 8;
constexpr float kPgoGap = 14;
constexpr float kPgoTextGap = 8;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// A missing profile or profile id matches nothing. Both checks in draw_system_controls are then
// false and the panel uses its general texts and the Clear button.
bool profile_is(const LauncherModel* m, const char* id) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, id) == 0;
}

// Draws the explanation and the optimize button. The button is disabled while a job runs or no
// disc is chosen, and the tooltip gives the reason.
void pgo_block(LauncherModel* m, const LauncherTheme& th) {
  settings_ui::row_gap(kPgoGap);
  ImGui::PushTextWrapPos(0.0f);
  settings_ui::coloured_text(tr("Train this PC on the intro FMV, then rebuild with profile-guided optimization. Safe for "
                                "rollback netplay \xe2\x80\x94 each peer may optimize independently."),
                             th.text_dim);
  ImGui::PopTextWrapPos();
  settings_ui::row_gap(kPgoTextGap);
  // Any one of these signs means there is no usable disc: the flag is unset, the path is empty, or
  // the size label still reads "--".
  const bool no_game = !m->rom_chosen || m->rom_path[0] == '\0' || std::strcmp(m->rom_size_label, "--") == 0;
  if (no_game || m->job_running) {
    ImGui::BeginDisabled();
    ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0, kButtonHeight));
    // A running job is named first even when the disc is missing too, so one reason is shown at a
    // time.
    vui::tooltip_for_last_item(m->job_running ? tr("A build job is already running.") : tr("Select a disc image first."));
    ImGui::EndDisabled();
    return;
  }
  if (ImGui::Button(tr("Optimize FMV Playback"), ImVec2(0, kButtonHeight))) launcher_model_request_pgo_optimize(m);
  vui::tooltip_for_last_item(
      tr("Instrument \xe2\x86\x92 play intro (~3 min) \xe2\x86\x92 rebuild with PGO. Uses existing generated C (no "
         "setup wizard)."));
}

void psx_row(LauncherModel* m, const LauncherTheme& th) {
  // Read once before the button, because a click may change bios_path. BeginDisabled and
  // EndDisabled both test this copy and therefore stay paired.
  const bool chosen = m->settings.bios_path[0] != '\0';
  if (!chosen) ImGui::BeginDisabled();
  if (ImGui::Button(tr("Use OpenBIOS"), ImVec2(0, kButtonHeight))) launcher_model_request_bios_path(m, "");
  vui::tooltip_for_last_item(chosen ? tr("Switch to bundled OpenBIOS (no rebuild).") : tr("OpenBIOS is already selected."));
  if (!chosen) ImGui::EndDisabled();
  // The optimize block appears only when the model carries a pgo_fn; otherwise the row ends with
  // the OpenBIOS button.
  if (m->pgo_fn != nullptr) pgo_block(m, th);
}

// The verifier's word on the chosen BIOS in the colour of what it says, or, after a refused pick
// or Clear, the reason with the refused file's name (the chosen BIOS shown above stays in use).
void bios_message_line(const LauncherModel* m, const LauncherTheme& th) {
  if (m->bios_message[0] == '\0') return;
  std::string text = m->bios_message;
  if (m->bios_refused && m->bios_refused_name[0] != '\0')
    text = fill_in(tr("%s was not used:"), m->bios_refused_name) + " " + text;
  // One adverse flag is enough for the warning colour: a verified BIOS that still needs
  // regeneration is not shown in the good colour.
  const bool good = !m->bios_refused && m->bios_verified && !m->bios_needs_regen && !m->bios_notice;
  text_wrapped(good ? th.good : th.warn, text.c_str());
}

}  // namespace

void draw_system_controls(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(tr("SYSTEM"));
  // Stays in force through the BIOS message line and is popped at the end. An early return added
  // in between would leave the style stack unbalanced.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kSectionPadX, kSectionPadY));
  const bool gba = profile_is(m, "gba");
  const bool psx = profile_is(m, "psx");
  // Remembered before the label moves the cursor, so that the second line of buttons can start
  // under the path instead of under the label.
  const float row_x = ImGui::GetCursorPosX();
  ImGui::AlignTextToFramePadding();
  const char* label = tr("BIOS");
  settings_ui::coloured_text(label, th.text_dim);
  ImGui::SameLine(0, th.space_m);
  // Leaves room for Browse and one gap. With 500 available and a gap of 8 the path gets 500 - 96 -
  // 8 = 396, and never less than kMinPathWidth.
  const float width = std::max(settings_ui::kMinPathWidth, ImGui::GetContentRegionAvail().x - kBrowseWidth - th.space_s);
  const char* path = m->settings.bios_path;
  const char* none = gba ? tr("Retail GBA BIOS required") : tr("OpenBIOS");
  ImGui::AlignTextToFramePadding();
  // The path is the player's own text: never a format, never translated.
  settings_ui::coloured_text(settings_ui::elided(path, none, width).c_str(), path[0] != '\0' ? th.text : th.text_dim);
  ImGui::SameLine();
  settings_ui::align_right(kBrowseWidth);
  if (ImGui::Button(tr("Browse"), ImVec2(kBrowseWidth, kButtonHeight)))
    request_bios_picker(m, gba ? tr("Select Game Boy Advance BIOS (gba_bios.bin)") : tr("Select BIOS file"), false);
  // The PlayStation row is drawn even with no path, where its button is greyed out. Other systems
  // get a second line only when there is a selection to clear.
  if (psx || path[0] != '\0') {
    ImGui::SetCursorPosX(row_x + ImGui::CalcTextSize(label).x + th.space_m);
    if (psx) {
      psx_row(m, th);
    } else {
      // An empty path is the request to drop the selection, the same call that "Use OpenBIOS"
      // makes.
      if (ImGui::Button(tr("Clear"), ImVec2(0, kButtonHeight))) launcher_model_request_bios_path(m, "");
      vui::tooltip_for_last_item(gba ? tr("Remove this selection. A retail GBA BIOS is required before the game can launch.")
                                     : tr("Stop using this BIOS and go back to the one included with this build."));
    }
  }
  bios_message_line(m, th);
  ImGui::PopStyleVar();
}

void panel_system_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  // The card is closed outside the condition, so a begin_card that returns false still gets its
  // end_card.
  if (vui::begin_card("system", 0, true)) draw_system_controls(model, *theme);
  vui::end_card();
}
