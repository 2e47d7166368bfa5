// Two small registry panels: INPUT (multitap and virtual stylus switches) on the settings page,
// ONLINE (the player name) on the dashboard.
#include <imgui.h>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

constexpr float kTooltipWrap = 320;
constexpr float kNoteGap = 4;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Attaches a tooltip to the item submitted last, so the call has to come straight after that item,
// before anything else is drawn. The text arrives untranslated and goes through tr only while the
// tooltip shows.
void wrapped_tip(const char* text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  // Without a wrap position a long tip would stretch into one wide line. The push is undone before
  // EndTooltip so that it stays within the tooltip's own window.
  ImGui::PushTextWrapPos(kTooltipWrap);
  ImGui::TextUnformatted(tr(text));
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// A switch whose value the model decides: a click that leaves the box unlike it toggles once.
void model_switch(LauncherModel* m, const char* label, int (*enabled)(const LauncherModel*),
                  void (*toggle)(LauncherModel*), const char* tip, bool* first, float gap) {
  // The gap goes before a switch, not after it, and is left out for the first one drawn. If
  // multitap is unavailable, the next available switch takes that place and no blank space remains
  // under the heading.
  if (!*first) settings_ui::row_gap(gap);
  *first = false;
  // The checkbox edits a local copy and the model is changed through toggle alone. The next frame
  // asks enabled again, so a toggle that did not take effect shows as the old state.
  const bool was = enabled(m) != 0;
  bool now = was;
  ImGui::Checkbox(tr(label), &now);
  if (now != was) toggle(m);
  if (tip != nullptr) wrapped_tip(tip);
}

}  // namespace

void draw_input_controls(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(tr("INPUT"));
  // Shared by the three switches below, since each has its own availability test and whichever is
  // drawn first must clear it.
  bool first = true;
  if (launcher_model_multitap_available(m) != 0)
    model_switch(m, "Multitap", launcher_model_multitap_enabled, launcher_model_toggle_multitap,
                 "Enable SCPH-1070 multitap for 3+ player seats. Off limits Play Local to two native controller "
                 "ports. Netplay lobbies with 3 or more players always use multitap.",
                 &first, th.space_s);
  if (launcher_model_multitap_analog_available(m) != 0)
    model_switch(m, "Multitap analog (hack)", launcher_model_multitap_analog_enabled,
                 launcher_model_toggle_multitap_analog,
                 "Allow DualShock sticks on multitap tap seats (not faithful \xe2\x80\x94 many titles expect digital "
                 "taps). Saved to game.toml / settings. Netplay hosts can enforce this for the lobby.",
                 &first, th.space_s);
  if (launcher_model_virtual_stylus_available(m) != 0)
    model_switch(m, "Virtual Stylus", launcher_model_virtual_stylus_enabled, launcher_model_toggle_virtual_stylus,
                 nullptr, &first, th.space_s);
}

void draw_identity_controls(LauncherModel* m, const LauncherTheme& th) {
  eyebrow_tracked(tr("ONLINE"));
  // Measured before the label is drawn and applied to the field on the line under it, so the field
  // spans the whole card.
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::TextUnformatted(tr("Player name"));
  ImGui::SetNextItemWidth(width);
  // The one value of these panels written in place: the settings block keeps 64 bytes with the
  // terminator, and the field never writes more.
  ImGui::InputTextWithHint("##identity_name", tr("console default"), m->settings.player_name,
                           sizeof m->settings.player_name);
  vui::tooltip_for_last_item(tr("The name other players see online (the console nickname). Leave empty for the default."));
  // Read as C text to show under the field. Null or an empty string ends the section here, before
  // the gap, so no blank space is added for a missing note.
  const char* note = m->reserved_pointer;
  if (note == nullptr || note[0] == '\0') return;
  settings_ui::row_gap(kNoteGap);
  // Zero wraps at the right edge of the window's content instead of at a fixed column.
  ImGui::PushTextWrapPos(0.0f);
  settings_ui::coloured_text(tr(note), th.text_dim);
  ImGui::PopTextWrapPos();
}

void panel_input_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  // end_card is called whatever begin_card returned, so the pair stays balanced when the controls
  // are skipped.
  if (vui::begin_card("input", 0, true)) draw_input_controls(model, *theme);
  vui::end_card();
}

void panel_identity_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  if (vui::begin_card("identity", 0, true)) draw_identity_controls(model, *theme);
  vui::end_card();
}
