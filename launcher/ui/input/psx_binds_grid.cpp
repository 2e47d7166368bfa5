// The PS1 profile's binding card: a fixed three-column grid of its 24 buttons, for a chosen
// gamepad (one controller input each) or for the keyboard (two key slots each, with duplicates
// marked and right-click to clear).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_capture.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

using namespace controller_cards;

// Rows times columns must equal the button count, and the order table below holds each index from
// 0 to 23 once; otherwise a button would be missing or drawn twice.
constexpr int kRows = 8, kColumns = 3, kButtons = 24;
// Three columns of eight, listed column by column: D-pad and face buttons, sticks, shoulders.
constexpr int kPsxGamepadBindOrder[kButtons] = {0,  1,  2,  3,  16, 17, 18, 19, 6,  5,  7,  4,
                                                20, 21, 22, 23, 8,  9,  10, 11, 14, 15, 12, 13};
// Widths the grid would like to have; fitted_column may shrink the column, and then the buttons
// lose the space while the labels keep theirs.
constexpr float kMinLabelW = 90, kLabelPad = 20, kNameGap = 6, kColumnPad = 16;
constexpr float kPadButtonW = 140, kSlotW = 112, kSlotGap = 6, kSaveW = 120;
// The grid's buttons pad their text less than the page's: a column narrowed to fit the card keeps
// room for a key's name.
constexpr float kGridButtonPadX = 6;
constexpr double kSavedNoteSeconds = 2.5;
constexpr size_t kHeadingBytes = 64, kListBytes = 160, kTooltipBytes = 320, kWarnBytes = 160;

// Gamepad and keyboard have separate deadlines, so saving one does not show the note under the
// other's grid.
double s_profile_saved_until = 0;
double s_kb_profile_saved_until = 0;

const char* unbound() { return T("(unbound)"); }
// A free slot may hold an empty text or the raw words "(unbound)", so the comparison uses the
// untranslated form and not the result of unbound().
bool bound(const char* text) { return text[0] != '\0' && std::strcmp(text, "(unbound)") != 0; }

// One width for all names, so the controls line up in the three columns. A widest name of 75 gives
// 75 + 20 = 95, and short names still get 90. It is measured again on each draw, so it follows the
// translation.
float label_width(const LauncherModel* m) {
  float widest = 0;
  for (int b = 0; b < kButtons; ++b) widest = std::max(widest, ImGui::CalcTextSize(T(button_name(m, b))).x);
  return std::max(kMinLabelW, widest + kLabelPad);
}

// The index is checked because it is used to look up a button; outside the grid's range the status
// line shows "?".
const char* capture_name(const LauncherModel* m) {
  return m->capture_index >= 0 && m->capture_index < kButtons ? button_name(m, m->capture_index) : "?";
}

// After a capture starts, wait until the controller is let go before taking an input.
void wait_for_release(LauncherModel* m, int player) {
  const int instance = m->pad_instance[player];
  if (m->capture_active && instance != 0 && launcher_input_gamepad_at_rest(instance) == 0)
    m->capture_wait_pad_release = true;
}

// Choosing a single button ends a running Map All. The old wait flag is cleared first, because
// wait_for_release can set it but does not reset it.
void begin_pad(LauncherModel* m, int player, int button) {
  m->map_all_active = false;
  m->capture_wait_pad_release = false;
  launcher_model_begin_pad_capture(m, button);
  wait_for_release(m, player);
}

void name_cell(const LauncherModel* m, const LauncherTheme& theme, int button, float label_w) {
  const char* name = T(button_name(m, button));
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme.text_dim, "%s", name);
  // The spacing makes up the difference to the common width: a name of 50 in a label of 95 is
  // followed by 45, so the control starts at the same x in each row.
  ImGui::SameLine(0, std::max(kNameGap, label_w - ImGui::CalcTextSize(name).x));
}

// A column `wanted` wide, or as wide as the three fit into the card; the buttons in it give way.
float fitted_column(float wanted) {
  // With 700 available and a cell padding of 4, the three columns share 700 - 24 = 676, about 225
  // each, so a wanted 251 is cut to that.
  const float padding = 2 * ImGui::GetStyle().CellPadding.x * kColumns;
  return std::min(wanted, (ImGui::GetContentRegionAvail().x - padding) / kColumns);
}

// A button whose text is cut with "…" to its width (the whole text shows on hover elsewhere).
bool fitted_button(const char* text, float width) {
  const std::string shown = elide_right(text, width - 2 * ImGui::GetStyle().FramePadding.x);
  // Only the part from "###" on forms the ID, so the button keeps its identity when the shown text
  // changes. All such buttons share it, so callers push the button index, and key slots push the
  // slot as well.
  return ImGui::Button((shown + "###b").c_str(), ImVec2(width, 0));
}

// The grid both pages share: kColumns columns of kRows buttons in the pad's bind order, each
// cell the button's name and then what draw_cell puts beside it.
template <typename DrawCell>
void bind_table(const char* id, float column_width, LauncherModel* m, const LauncherTheme& theme, float label_w,
                DrawCell draw_cell) {
  // EndTable may be called only when BeginTable returned true, and nothing has been pushed at this
  // point.
  if (!ImGui::BeginTable(id, kColumns, ImGuiTableFlags_SizingFixedFit)) return;
  // Pushed before the cells are drawn, so that fitted_button measures with the same narrow padding
  // the button is drawn with.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(kGridButtonPadX, ImGui::GetStyle().FramePadding.y));
  for (int c = 0; c < kColumns; ++c) ImGui::TableSetupColumn(nullptr, ImGuiTableColumnFlags_WidthFixed, column_width);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      ImGui::TableNextColumn();
      // The table is filled row by row while the order is listed by column, hence this index: row
      // 1 of column 2 reads entry 8 * 2 + 1 = 17, which is button 9.
      const int button = kPsxGamepadBindOrder[kRows * c + r];
      // Makes the fixed button ID unique per cell, and uses the button rather than the position so
      // it does not depend on the order.
      ImGui::PushID(button);
      name_cell(m, theme, button, label_w);
      draw_cell(button);
      ImGui::PopID();
    }
  }
  ImGui::PopStyleVar();
  ImGui::EndTable();
}

void right_aligned(float width) {
  const float x = ImGui::GetWindowContentRegionMax().x - width;
  ImGui::SameLine();
  // Moves only to the right; in a narrow card the item stays directly after the previous one.
  if (x > ImGui::GetCursorPosX()) ImGui::SameLine(x);
}

void saved_note(const LauncherTheme& theme, double until) {
  if (ImGui::GetTime() < until) ImGui::TextColored(theme.accent_text, "%s", T("Input Profile Saved!"));
}

void draw_pad_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  char heading[kHeadingBytes];
  std::snprintf(heading, sizeof heading, T("GAMEPAD BINDINGS - PLAYER %d"), player + 1);
  ImGui::TextColored(theme.accent_text, "%s", heading);
  ImGui::Spacing();
  const float label_w = label_width(m);
  const float column_w = fitted_column(kPadButtonW + label_w + kColumnPad);
  // Takes back what was added for the label and the padding, so the button absorbs the whole loss
  // when the column was narrowed: 225 - 95 - 16 leaves 114 of the wanted 140.
  const float button_w = column_w - label_w - kColumnPad;
  bind_table("psx_pad_binds", column_w, m, theme, label_w, [&](int button) {
    // Keyboard and assist captures use the same capture fields, so all of these tests are needed
    // to avoid marking a cell for a capture that belongs elsewhere.
    const bool listening =
        m->capture_active && m->capture_pad && !m->assist_capture_active && m->capture_index == button;
    const char* row = m->pad_rows[player][button];
    const char* text = listening ? T(m->capture_wait_pad_release ? "[ release button... ]" : "[ press a button... ]")
                                 : (row[0] != '\0' ? row : unbound());
    // Both kinds of button report a press, so pressing the cell that is already listening starts
    // its capture afresh.
    if (listening ? listening_button(text, ImVec2(button_w, 0), theme) : fitted_button(text, button_w))
      begin_pad(m, player, button);
  });
  ImGui::Spacing();
  if (ImGui::Button(T("Map All Bindings"))) {
    launcher_model_begin_map_all(m);
    // The first step of the sequence needs the same protection against a button that is still held
    // as a single capture does.
    wait_for_release(m, player);
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) launcher_binds_reset_player(m, player + 1);
  right_aligned(kSaveW);
  if (ImGui::Button(T("Save Profile"), ImVec2(kSaveW, 0))) {
    launcher_binds_save_psx_gamepad(m, player + 1);
    s_profile_saved_until = ImGui::GetTime() + kSavedNoteSeconds;
  }
  // The line changes with the wait flag, as the cell text does, so the user is told to let go
  // first. The translated texts are formats and must keep their %s places.
  if (m->capture_active && m->capture_pad && !m->assist_capture_active) {
    const char* suffix = m->map_all_active ? T(" \xE2\x80\x94 Map All") : "";
    char line[kWarnBytes];
    if (m->capture_wait_pad_release)
      std::snprintf(line, sizeof line, T("Release Button (Esc cancels, Backspace unbinds)%s"), suffix);
    else
      std::snprintf(line, sizeof line, T("Map an input to %s (Esc cancels, Backspace unbinds)%s"), capture_name(m), suffix);
    ImGui::TextColored(theme.warn, "%s", line);
  }
  saved_note(theme, s_profile_saved_until);
}

// Counts the asking slot as well, so a text used once gives 1 and a duplicate starts at 2. Free
// slots would match each other, so callers check bound() first.
int occurrences(const LauncherModel* m, int player, const char* text) {
  int n = 0;
  for (int b = 0; b < kButtons; ++b) {
    n += std::strcmp(m->key_rows[player][b], text) == 0 ? 1 : 0;
    n += std::strcmp(m->key_rows_alt[player][b], text) == 0 ? 1 : 0;
  }
  return n;
}

// Names of the other buttons bound to the same text, joined with ", " while they fit.
void also_bound(const LauncherModel* m, int player, int button, int slot, const char* text, char (&out)[kListBytes]) {
  out[0] = '\0';
  size_t used = 0;
  for (int j = 0; j < kButtons; ++j) {
    // Leaves out only the asking slot, not the whole button: a button with the same key in both
    // slots is listed under its own name.
    const bool in0 = std::strcmp(m->key_rows[player][j], text) == 0 && (slot != 0 || j != button);
    const bool in1 = std::strcmp(m->key_rows_alt[player][j], text) == 0 && (slot != 1 || j != button);
    if (!in0 && !in1) continue;
    const char* name = button_name(m, j);
    const size_t need = std::strlen(name) + (used > 0 ? 2 : 0);
    // Stops before the first name that does not fit, so no name is cut. With 155 bytes used, a
    // name of 4 needs 155 + 6 + 1 = 162 of the 160 and ends the list.
    if (used + need + 1 > sizeof out) break;
    std::snprintf(out + used, sizeof out - used, "%s%s", used > 0 ? ", " : "", name);
    used += need;
  }
}

// Draws one key slot and handles its left click, right click and tooltip. The hover tests refer to
// the button just drawn, so no other item may be put between them.
void key_slot(LauncherModel* m, const LauncherTheme& theme, int player, int button, int slot, float slot_w) {
  ImGui::PushID(slot);
  // Points into the model's display rows and is not a copy, which is why clearing waits until the
  // end.
  const char* text = slot == 0 ? m->key_rows[player][button] : m->key_rows_alt[player][button];
  const bool listening = m->capture_active && !m->capture_pad && !m->assist_capture_active &&
                         m->capture_index == button && m->capture_slot == slot;
  const bool is_bound = bound(text);
  const bool duplicate = is_bound && occurrences(m, player, text) >= 2;
  const char* shown = text;
  // The duplicate colour takes precedence over the normal one. A free alternate slot shows a dim
  // dash, since having none is ordinary, while a free primary slot is spelled out.
  ImVec4 colour = duplicate ? theme.warn : theme.text;
  if (!is_bound && slot == 1) {
    shown = "-";
    colour = theme.text_dim;
  } else if (!is_bound) {
    shown = unbound();
  }
  bool pressed = false;
  if (listening) {
    pressed = listening_button(T("[ press... ]"), ImVec2(slot_w, 0), theme);
  } else {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    pressed = fitted_button(shown, slot_w);
    ImGui::PopStyleColor();
  }
  if (pressed) {
    // A click on one slot leaves the Map All sequence and listens for this slot alone.
    m->map_all_active = false;
    launcher_model_begin_capture_slot(m, button, slot);
  }
  // Ignored during any capture, because the right mouse button may itself be the input being
  // bound. It is only noted here and carried out after the tooltip has used the row text.
  const bool clear = !listening && is_bound && !m->capture_active && ImGui::IsItemHovered() &&
                     ImGui::IsMouseReleased(ImGuiMouseButton_Right);
  if (!listening && ImGui::IsItemHovered()) {
    char others[kListBytes] = {};
    // The list stays empty for a key used once, which selects the shorter tooltip below.
    if (duplicate) also_bound(m, player, button, slot, text, others);
    const char* kind = T(slot == 0 ? "Primary" : "Alternate");
    char tip[kTooltipBytes];
    if (others[0] != '\0')
      std::snprintf(tip, sizeof tip,
                    T("%s bind: %s\nAlso bound to: %s\nClick to rebind (key or mouse button), right-click to clear"), kind,
                    text, others);
    else
      std::snprintf(tip, sizeof tip, T("%s bind: %s\nClick to rebind (key or mouse button), right-click to clear"), kind,
                    text);
    ImGui::SetTooltip("%s", tip);
  }
  // Cleared last: the row texts above point into the display rows that clearing rewrites.
  if (clear) launcher_binds_set_button_slot(m, player + 1, button, slot, 0);
  ImGui::PopID();
}

void draw_key_grid(LauncherModel* m, const LauncherTheme& theme, int player) {
  char heading[kHeadingBytes];
  std::snprintf(heading, sizeof heading, T("KEYBOARD BINDINGS - PLAYER %d"), player + 1);
  ImGui::TextColored(theme.accent_text, "%s", heading);
  ImGui::SameLine();
  ImGui::TextColored(theme.text_dim, "%s",
                     T("  (click to rebind, right-click to clear; yellow = bound more than once)"));
  ImGui::Spacing();
  const float label_w = label_width(m);
  const float column_w = fitted_column(2 * kSlotW + label_w + kSlotGap + kColumnPad);
  // Both slots share what is left: at full width, 341 - 95 - 6 - 16 = 224 gives 112 each, and in a
  // narrowed column they shrink equally.
  const float slot_w = (column_w - label_w - kSlotGap - kColumnPad) / 2;
  bind_table("psx_key_binds", column_w, m, theme, label_w, [&](int button) {
    key_slot(m, theme, player, button, 0, slot_w);
    ImGui::SameLine(0, kSlotGap);
    key_slot(m, theme, player, button, 1, slot_w);
  });
  ImGui::Spacing();
  // Unlike the gamepad grid, this does not wait for a release, as that check concerns the
  // controller only.
  if (ImGui::Button(T("Map All Bindings"))) launcher_model_begin_map_all(m);
  ImGui::SameLine();
  if (ImGui::Button(T("Reset to Defaults"))) launcher_binds_reset_player(m, player + 1);
  right_aligned(kSaveW);
  if (ImGui::Button(T("Save Profile"), ImVec2(kSaveW, 0))) {
    launcher_binds_save_psx_keyboard(m, player + 1);
    s_kb_profile_saved_until = ImGui::GetTime() + kSavedNoteSeconds;
  }
  // Shown only for key captures, so a gamepad or assist capture in progress does not put its
  // target under this grid.
  if (m->capture_active && !m->capture_pad && !m->assist_capture_active) {
    char line[kWarnBytes];
    std::snprintf(line, sizeof line, T("Map %s to %s (Esc cancels, Backspace unbinds)%s"),
                  T(m->capture_slot == 1 ? "an alternate key / mouse button" : "a key"), capture_name(m),
                  m->map_all_active ? T(" \xE2\x80\x94 Map All") : "");
    ImGui::TextColored(theme.warn, "%s", line);
  }
  saved_note(theme, s_kb_profile_saved_until);
}

}  // namespace

namespace controller_cards {

// The grids measure the available width, so they have to be drawn between the card's begin and
// end. A player without a chosen gamepad gets the key grid, whatever the source is.
void draw_psx_binds(LauncherModel* m, const LauncherTheme& theme, int player) {
  begin_page_card("cfg_binds");
  if (chosen_gamepad(m, player))
    draw_pad_grid(m, theme, player);
  else
    draw_key_grid(m, theme, player);
  end_page_card();
}

}  // namespace controller_cards
