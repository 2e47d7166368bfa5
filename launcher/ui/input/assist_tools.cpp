// Assist tools: the page (view 5) with its enable switch, description, fast-forward speed and
// shortcut table, and the compact shortcut card the controller page draws last. Both bind one key
// and one controller input per assist action in the settings block; the frame loop completes the
// captures.
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/platform/launcher_sdl_names.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

using namespace controller_cards;

// Draws one shortcut row per assist action for two different tables, which differ in wording and
// column sizing. A click on a row only starts a capture through
// launcher_model_begin_assist_capture; in later frames the row finds itself in the model's capture
// fields and draws as listening, and it shows whatever code the settings hold once that ends. Each
// table asks assist_pad_column_available once and passes the answer to its rows and to the note
// below, so the columns and the explanation agree.
constexpr int kFirstChordCode = 1000;
constexpr float kPageGap = 6, kSectionGap = 8;
constexpr float kSpeedSliderW = 360;
constexpr float kActionColW = 150, kKeyColW = 180, kPadColW = 180, kRowButtonW = 170;
// Shares of a stretched table: of 310 units the action column gets 110 and the other two 100 each.
constexpr float kActionWeight = 1.1f, kKeyWeight = 1, kPadWeight = 1;
// The second buffer is larger because "select + " puts 9 characters before a label of up to 95.
constexpr size_t kPadLabelBytes = 96, kPrefixedBytes = 112;

// Codes 1 to 999 are one input and codes from 1000 are chords; 0 and negative codes are neither.
bool single_input(int32_t code) { return code >= 1 && code < kFirstChordCode; }

// The two listening texts are stored untranslated; draw_row translates them when it draws.
struct RowStyle {
  const char* key_listening;
  const char* pad_listening;
  float button_w;  // 0 fills the column
};

// Needs a table that is already open, and assist_table_b must not be null. pad_column must match
// the number of columns the table was opened with, or the third cell would wrap onto a new row.
void draw_row(LauncherModel* m, const LauncherTheme& theme, int i, bool pad_column, const RowStyle& style) {
  ImGui::TableNextRow();
  ImGui::PushID(i);
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  const char* name = m->assist_table_b[i];
  ImGui::TextUnformatted(T(name != nullptr ? name : ""));
  // ImGui reads a width of -1 as "up to the right edge", whereas 0 would shrink the button to its
  // text.
  const float w = style.button_w > 0 ? style.button_w : -1.0f;
  ImGui::TableNextColumn();
  // Key and pad buttons in a row can carry the same text, such as "(unbound)"; these inner IDs
  // keep them apart.
  ImGui::PushID("key");
  // Button bindings share the capture fields, so assist_capture_active is what separates action 3
  // from button 3, and capture_pad separates the two columns.
  const bool key_listening = m->capture_active && m->assist_capture_active && !m->capture_pad && m->capture_index == i;
  const int32_t key = m->settings.assist_keys[i];
  const char* key_name = key > 0 ? vantro_sdl_scancode_name(key) : "";
  // A code without a name, whether null or empty, reads the same as no binding.
  const char* key_text = key_name != nullptr && key_name[0] != '\0' ? key_name : T("(unbound)");
  const bool key_pressed = key_listening ? listening_button(T(style.key_listening), ImVec2(w, 0), theme)
                                         : ImGui::Button(key_text, ImVec2(w, 0));
  if (key_pressed) launcher_model_begin_assist_capture(m, i, 0);
  ImGui::PopID();
  if (pad_column) {
    ImGui::TableNextColumn();
    ImGui::PushID("pad");
    const bool pad_listening = m->capture_active && m->assist_capture_active && m->capture_pad && m->capture_index == i;
    const int32_t code = m->settings.assist_pads[i];
    char label[kPadLabelBytes];
    settings_pad_label(code, label, sizeof label);
    char shown[kPrefixedBytes];
    // On this profile a single input works with Select held, so the button says so: code 12 with
    // the label "A" shows "select + A", while a chord such as code 1000 shows its label unchanged.
    // The text below the table explains the same rule.
    if (profile_is(m, "psx") && single_input(code))
      std::snprintf(shown, sizeof shown, "select + %s", label);
    else
      std::snprintf(shown, sizeof shown, "%s", label);
    const bool pad_pressed = pad_listening ? listening_button(T(style.pad_listening), ImVec2(w, 0), theme)
                                           : ImGui::Button(shown, ImVec2(w, 0));
    if (pad_pressed) launcher_model_begin_assist_capture(m, i, 1);
    ImGui::PopID();
  }
  ImGui::PopID();
}

void draw_hidden_pad_note(const LauncherModel* m, const LauncherTheme& theme, bool pad_column) {
  if (pad_column) {
    draw_assist_pad_chord_hint(m, theme);
    return;
  }
  // With the column hidden there are two causes: Player 1 is set to a gamepad that was not found,
  // or Player 1's source is something else. The texts go through "%s" so that a percent sign in a
  // translation is not taken as a format.
  ImGui::TextColored(theme.text_dim, "%s",
                     T(m->settings.pad_source[0] == kSourceController
                           ? "Controller shortcuts hidden: Player 1's gamepad is not connected."
                           : "Controller shortcuts hidden: set Player 1's input source to a gamepad."));
}

void draw_listening(const LauncherModel* m, const LauncherTheme& theme) {
  // Stays silent while an ordinary button binding is being captured, since that sets
  // capture_active too.
  if (m->capture_active && m->assist_capture_active)
    ImGui::TextColored(theme.warn, "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
}

void draw_page_table(LauncherModel* m, const LauncherTheme& theme) {
  // Changes the wording only; rows, captures and the reset call are the same either way.
  const bool global = m->assist_offered;
  ImGui::TextColored(theme.accent_text, "%s", T(global ? "ASSIST CONTROLS" : "HOST SHORTCUTS"));
  ImGui::TextColored(theme.text_dim, "%s",
                     T(global ? "Global controls; they only operate while Assist Tools is enabled."
                              : "Press a controller button or chord."));
  const bool pad_column = assist_pad_column_available(m);
  if (ImGui::BeginTable("assist_binds", pad_column ? 3 : 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthFixed, kActionColW);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthFixed, kKeyColW);
    if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthFixed, kPadColW);
    ImGui::TableHeadersRow();
    const RowStyle style{"[ press a key... ]", "[ press a button... ]", kRowButtonW};
    // The second limit caps the index into the settings arrays whatever assist_count says.
    for (int i = 0; i < m->assist_count && i < VANTRO_LAUNCHER_ASSISTS; ++i) draw_row(m, theme, i, pad_column, style);
    ImGui::EndTable();
  }
  draw_hidden_pad_note(m, theme, pad_column);
  if (ImGui::Button(T(global ? "Reset Assist Controls" : "Reset Host Shortcuts"))) launcher_model_reset_assist_bindings(m);
  draw_listening(m, theme);
}

}  // namespace

// Only the "psx" profile can hide the column; a missing model or profile, or any other profile,
// keeps it. For "psx", Player 1 must use a controller that is in the list of pads.
bool assist_pad_column_available(const LauncherModel* m) {
  if (m == nullptr || m->profile == nullptr || !profile_is(m, "psx")) return true;
  if (m->settings.pad_source[0] != kSourceController) return false;
  const int32_t instance = m->pad_instance[0];
  const char* guid = m->settings.pad_guid[0];
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    // One match is enough. SDL gives a reconnected pad a new instance ID, so the GUID can still
    // find it. Zero IDs and empty GUIDs are left out, as two unset values would otherwise count as
    // a match.
    if (g_pads[i].instance_id != 0 && g_pads[i].instance_id == instance) return true;
    if (guid[0] != '\0' && g_pads[i].guid[0] != '\0' && std::strcmp(guid, g_pads[i].guid) == 0) return true;
  }
  return false;
}

void draw_assist_pad_chord_hint(const LauncherModel* m, const LauncherTheme& theme) {
  if (m == nullptr || m->profile == nullptr || m->assist_count <= 0 || !profile_is(m, "psx")) return;
  for (int i = 0; i < m->assist_count && i < VANTRO_LAUNCHER_ASSISTS; ++i) {
    // Looks for the first single input and prints the hint once for the whole table; with only
    // chords or unbound actions nothing is drawn.
    if (!single_input(m->settings.assist_pads[i])) continue;
    ImGui::TextColored(theme.text_dim, "%s",
                       T("Single-button shortcuts fire with Select held; capture two buttons together for a chord "
                         "without Select."));
    return;
  }
}

void draw_assist_tools(LauncherModel* m, const LauncherTheme& theme) {
  if (m == nullptr) return;
  vui::begin_card("assist_tools_page", 0, true);
  eyebrow_tracked(T("ASSIST TOOLS / CHEATS"));
  bool on = m->settings.assist_tools != 0;
  // ImGui edits a bool copy, and the setting is written as 1 or 0 only in the frame of the click.
  if (ImGui::Checkbox(T("Enable Assist Tools / Cheats"), &on)) m->settings.assist_tools = on ? 1 : 0;
  ImGui::Dummy(ImVec2(0, kPageGap));
  // The host's own text is shown as it is; only the fallback is translated.
  const char* description = m->assist_help != nullptr && m->assist_help[0] != '\0'
                                ? m->assist_help
                                : T("This optional host mode enables game-specific convenience features. The game "
                                    "window should disclose when it is active.");
  ImGui::PushStyleColor(ImGuiCol_Text, theme.text_dim);
  ImGui::TextWrapped("%s", description);
  ImGui::PopStyleColor();
  // An empty range, such as 1 to 1, leaves nothing to choose, so the whole section is left out.
  if (m->ff_multiplier_min < m->ff_multiplier_max) {
    ImGui::Dummy(ImVec2(0, kSectionGap));
    ImGui::TextColored(theme.accent_text, "%s", T("FAST-FORWARD SPEED"));
    ImGui::TextColored(theme.text_dim, "%s", T("Target emulation speed while Fast-forward is held or latched."));
    ImGui::SetNextItemWidth(kSpeedSliderW);
    // Works on a copy, so the stored speed changes only when the slider is moved.
    int speed = m->settings.assist_multiplier;
    if (ImGui::SliderInt("##assist_fast_forward_speed", &speed, m->ff_multiplier_min, m->ff_multiplier_max, "%dx"))
      m->settings.assist_multiplier = speed;
  }
  if (m->binding_mode) {
    ImGui::Dummy(ImVec2(0, kSectionGap));
    // draw_row indexes assist_table_b without a test of its own, so the null check has to happen
    // here.
    if (m->assist_count > 0 && m->assist_table_b != nullptr) draw_page_table(m, theme);
  }
  vui::end_card();
}

namespace controller_cards {

// The caller must pass a valid model, with assist_table_b set whenever assist_count is above 0,
// because the rows read both directly.
void draw_assist_binds_card(LauncherModel* m, const LauncherTheme& theme) {
  begin_page_card("cfg_assist_binds");
  const bool global = m->assist_offered;
  ImGui::TextColored(theme.accent_text, "%s", T(global ? "ASSIST SHORTCUTS" : "HOST SHORTCUTS"));
  ImGui::SameLine();
  ImGui::TextColored(theme.text_dim, "%s", T(global ? "(global; requires Assist Tools)" : "(keyboard and controller)"));
  const bool pad_column = assist_pad_column_available(m);
  if (ImGui::BeginTable("controller_assist_binds", pad_column ? 3 : 2,
                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, kActionWeight);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, kKeyWeight);
    if (pad_column) ImGui::TableSetupColumn(T("Controller"), ImGuiTableColumnFlags_WidthStretch, kPadWeight);
    ImGui::TableHeadersRow();
    // The 0 makes the buttons fill their columns, which stretch here instead of having the page's
    // fixed widths.
    const RowStyle style{"[ key... ]", "[ button... ]", 0};
    for (int i = 0; i < m->assist_count && i < VANTRO_LAUNCHER_ASSISTS; ++i) draw_row(m, theme, i, pad_column, style);
    ImGui::EndTable();
  }
  draw_hidden_pad_note(m, theme, pad_column);
  draw_listening(m, theme);
  end_page_card();
}

}  // namespace controller_cards
