// The settings page's solar panel: live sunlight at a postal code and country, or a fixed level.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/settings/settings_panels.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

constexpr float kButtonHeight = 28;
constexpr float kSourceWidth = 96;
constexpr float kRowGap = 4;
constexpr float kSliderWidth = 200;
constexpr float kEditButtonWidth = 78;
// Twice kEditButtonWidth, 2 * 78. The gaps are not included: text_row subtracts them separately,
// so a change to the button width must be made in both constants.
constexpr float kEditButtonsWidth = 156;  // Save and Cancel
constexpr float kMinZipWidth = 80;
constexpr float kMinCountryWidth = 60;
constexpr int kFixedLevels = 8;
constexpr int kFullSunMin = 300;
constexpr int kFullSunMax = 1200;
// Display value for a full-sun setting that is zero or negative. It is not written back by being
// shown; the setting changes when the player moves the slider.
constexpr int kFullSunShownWhenUnset = 900;

// Edit buffers and modes live for the process: an edit survives frames and view changes.
char s_zip_buf[16];
// While a flag is false its buffer is not shown, and pressing Edit refills it from the stored
// text, so leftovers from a cancelled edit do not come back.
bool s_zip_editing = false;
char s_cc_buf[8];
bool s_cc_editing = false;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Expects text that is already translated, and leaves the cursor on the same line for the control
// that follows.
void label(const char* text, const LauncherTheme& th) {
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(text, th.text_dim);
  ImGui::SameLine(0, th.space_m);
}

bool right_button(const char* text, float width) {
  settings_ui::align_right(width);
  return ImGui::Button(text, ImVec2(width, kButtonHeight));
}

// Describes one editable text setting for a single text_row call. Texts are given untranslated,
// except stored, which is the player's own. buffer and editing must outlive the call because they
// carry the edit from one frame to the next.
struct TextRow {
  const char* label;
  const char* field_id;
  char* buffer;
  std::size_t buffer_size;
  bool* editing;
  float min_width;
  const char* save;
  const char* cancel;
  const char* edit;
  const char* stored;
  const char* empty_text;
  void (*store)(LauncherModel*, const char*);
};

// Draws one of two forms: the stored text with an Edit button, or the input field with Save and
// Cancel. The model is touched only on Save or Enter; typing changes just the row's buffer.
void text_row(LauncherModel* m, const LauncherTheme& th, const TextRow& row) {
  const float g = th.space_s;
  label(tr(row.label), th);
  if (*row.editing) {
    // The field takes what the buttons and two gaps leave. With 400 available and a gap of 8 that
    // is 400 - 156 - 16 = 228. With 200 available it would be 28, so min_width wins and the row
    // runs past the edge.
    ImGui::SetNextItemWidth(std::max(row.min_width, ImGui::GetContentRegionAvail().x - kEditButtonsWidth - 2 * g));
    // With this flag InputText returns true when Enter is pressed, not on every keystroke.
    const bool entered = ImGui::InputText(row.field_id, row.buffer, row.buffer_size, ImGuiInputTextFlags_EnterReturnsTrue);
    bool save = entered;
    // Enter already counts as Save, so the button is left out of that one frame; the row leaves
    // edit mode before the next.
    if (!entered) {
      ImGui::SameLine(0, g);
      save = ImGui::Button(tr(row.save), ImVec2(kEditButtonWidth, kButtonHeight));
    }
    ImGui::SameLine(0, g);
    const bool cancel = ImGui::Button(tr(row.cancel), ImVec2(kEditButtonWidth, kButtonHeight));
    if (save) {
      row.store(m, row.buffer);
      *row.editing = false;
    } else if (cancel) {
      *row.editing = false;
    }
    return;
  }
  ImGui::AlignTextToFramePadding();
  if (row.stored[0] != '\0') settings_ui::coloured_text(row.stored, th.text);
  else settings_ui::coloured_text(tr(row.empty_text), th.text_dim);
  ImGui::SameLine();
  if (right_button(tr(row.edit), kEditButtonWidth)) {
    // snprintf cuts to the buffer and always terminates, so the 16-byte postal code buffer takes
    // at most 15 characters and the 8-byte country buffer 7.
    std::snprintf(row.buffer, row.buffer_size, "%s", row.stored);
    *row.editing = true;
  }
}

// value is a copy that the slider edits, so the setting changes through store alone, and only on
// frames where the slider moved.
void level_slider(const char* id, int value, int low, int high, const char* format, void (*store)(LauncherModel*, int),
                  LauncherModel* m) {
  settings_ui::align_right(kSliderWidth);
  ImGui::SetNextItemWidth(kSliderWidth);
  if (ImGui::SliderInt(id, &value, low, high, format)) store(m, value);
}

}  // namespace

void draw_solar_controls(LauncherModel* m, const LauncherTheme& th) {
  const float g = th.space_s;
  VantroLauncherCSettings& s = m->settings;
  eyebrow_tracked(tr("SOLAR SENSOR"));
  label(tr("Light source"), th);
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  // Places both buttons against the right edge. With the edge at 500 and a gap of 8 the first
  // starts at 500 - 192 - 8 = 300. The max stops them from sliding back over the label in a narrow
  // card.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - 2 * kSourceWidth - g));
  if (ImGui::Button(s.solar_source == 0 ? tr("Live \xe2\x9c\x93") : tr("Live"), ImVec2(kSourceWidth, kButtonHeight)))
    launcher_model_set_solar_source(m, 0);
  vui::tooltip_for_last_item(tr("Read the current sunlight where you are."));
  ImGui::SameLine(0, g);
  if (ImGui::Button(s.solar_source != 0 ? tr("Fixed \xe2\x9c\x93") : tr("Fixed"), ImVec2(kSourceWidth, kButtonHeight)))
    launcher_model_set_solar_source(m, 1);
  vui::tooltip_for_last_item(tr("Hold a chosen level. Makes no network request."));
  settings_ui::row_gap(kRowGap);
  // A fixed level needs no place or full-sun value, so those rows are drawn for the live source
  // only. Their edit state is kept meanwhile.
  if (s.solar_source != 0) {
    label(tr("Level"), th);
    // The 8 in the format repeats kFixedLevels and must change with it.
    level_slider("##solarlevel", s.solar_manual_step, 0, kFixedLevels, "%d / 8", launcher_model_set_solar_manual_step, m);
    return;
  }
  text_row(m, th, {"Postal code", "##solarzip", s_zip_buf, sizeof s_zip_buf, &s_zip_editing, kMinZipWidth, "Save",
                   "Cancel", "Edit", s.solar_zip, "(not set \xe2\x80\x94 sensor stays dark)", launcher_model_set_solar_zip});
  settings_ui::row_gap(kRowGap);
  // Both rows can be in edit mode at once. The ##cc suffix, which ImGui does not display, gives
  // these buttons IDs different from the postal code row's.
  text_row(m, th, {"Country", "##solarcc", s_cc_buf, sizeof s_cc_buf, &s_cc_editing, kMinCountryWidth, "Save##cc",
                   "Cancel##cc", "Edit##cc", s.solar_country, "us", launcher_model_set_solar_country});
  settings_ui::row_gap(kRowGap);
  label(tr("Full sun"), th);
  const int full_sun = s.solar_full_sun > 0 ? s.solar_full_sun : kFullSunShownWhenUnset;
  level_slider("##solarfullsun", full_sun, kFullSunMin, kFullSunMax, "%d W/m\xc2\xb2", launcher_model_set_solar_full_sun, m);
  vui::tooltip_for_last_item(tr("Irradiance that reads as a full gauge. Lower it in winter or at high latitude."));
}

void panel_solar_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  if (vui::begin_card("solar", 0, true)) draw_solar_controls(model, *theme);
  vui::end_card();
}
