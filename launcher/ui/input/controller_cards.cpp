// The controller page's host-option cards: MOUSE (keyboard-and-mouse hosts), MOTION (gyro
// hosts), 3D CAMERA (an enabled camera mod) and ZAPPER (LIGHT GUN).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/input/launcher_pads.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

using namespace controller_cards;

// Draws the option cards in immediate mode: a card copies a setting into a local, gives the local
// to a widget, and calls a launcher_model_ function when the widget reports a change, so the model
// stays the sole owner of the values. The motion card also chains player_one_pad, gyro_output and
// draw_meter to show live sensor data from the shared pad list g_pads. The camera card refreshes
// its binding texts first, then lets one row at a time listen for a key. Begin and end calls, and
// ID pushes and pops, must stay paired on every path.
constexpr float kSliderW = 200, kComboW = 200, kMeterMaxW = 360, kMeterH = 26;
constexpr float kMinMouseSens = 0.01f, kMaxMouseSens = 0.5f, kMinGyroSens = 0.25f, kMaxGyroSens = 4.0f;
// A gyro rate of 1 rad/s at sensitivity 1 moves the stick by 128 of its 1536-step range.
constexpr float kGyroCountsPerRad = -128.0f, kGyroFullScale = 1536.0f;
constexpr float kTickInset = 7, kBarInset = 9, kMarkerInset = 3, kBarRadius = 3, kMarkerThickness = 3;
constexpr float kCentreTickThickness = 2, kTickSpacing = 0.2f;
// Sizes both text tables below and bounds the table loop. The same index goes to camera_rows and
// to the key capture, so the order of the labels must follow the model's order of actions.
constexpr int kCameraActions = 12;
constexpr size_t kReadoutBytes = 96;

const char* const kMouseRows[] = {"Left click", "Right click", "Middle click"};
const char* const kActionLabels[kCameraActions] = {"Look up",   "Look down",       "Look left",     "Look right",
                                                   "Roll left", "Roll right",      "Zoom in",       "Zoom out",
                                                   "Sprites smaller", "Sprites larger", "Reset view", "Toggle Voxel 3D"};
// Display text that runs parallel to kActionLabels; the card does not look up real pad bindings,
// and a dash marks an action without a default.
const char* const kPadDefaults[kCameraActions] = {"Right stick up", "Right stick down", "Right stick left",
                                                  "Right stick right", "-", "-", "-", "-", "-", "-", "-", "-"};

// Ends with SameLine, so the caller must draw the row's control next. The frame-padding alignment
// has to come before the text, or the label would sit higher than the text inside that control.
void row_label(const LauncherTheme& theme, const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme.text_dim, "%s", T(text));
  ImGui::SameLine(0, theme.space_m);
}

// Without a profile the count is 0, which leaves None as the sole choice in the bind combos.
int profile_buttons(const LauncherModel* m) { return m->profile != nullptr ? m->profile->pad_button_count : 0; }

// The row indexes both kMouseRows and the stored mouse_binds. The combos share one label, so the
// pushed row number is what keeps their ImGui IDs apart.
void mouse_bind_combo(LauncherModel* m, int row) {
  ImGui::PushID(row);
  row_label(*g_th, kMouseRows[row]);
  const int bind = m->settings.mouse_binds[row];
  const int count = profile_buttons(m);
  // A bind stored under a larger profile can lie outside this one: with 10 buttons, bind 12
  // previews as None. Drawing does not change the stored value; that waits for a pick from the
  // list.
  const bool none = bind < 0 || bind >= count;
  ImGui::SetNextItemWidth(kComboW);
  if (ImGui::BeginCombo("##mbtn", none ? T("None") : button_name(m, bind))) {
    if (ImGui::Selectable(T("None"), bind < 0)) launcher_model_set_mouse_bind(m, row, -1);
    for (int b = 0; b < count; ++b) {
      // Button names may repeat, for instance as "?", so the index keeps the entries' IDs
      // distinct.
      ImGui::PushID(b);
      if (ImGui::Selectable(button_name(m, b), b == bind)) launcher_model_set_mouse_bind(m, row, b);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::PopID();
}

// Takes a fraction from -1 to 1 with 0 at the centre. The invisible button reserves the space in
// the layout, while the shapes go straight to the draw list in screen coordinates.
void draw_meter(const LauncherTheme& theme, float w_fraction, bool gyro_found) {
  const float width = std::min(ImGui::GetContentRegionAvail().x, kMeterMaxW);
  const ImVec2 a = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##gyro_meter", ImVec2(width, kMeterH));
  const ImVec2 b(a.x + width, a.y + kMeterH);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(a, b, ImGui::GetColorU32(theme.control), theme.radius_s);
  draw->AddRect(a, b, ImGui::GetColorU32(theme.border), theme.radius_s, 0, 1.0f);
  const float centre = a.x + width * 0.5f;
  for (int i = -2; i <= 2; ++i) {
    // Ticks are spaced by the full width but the bar spans half of it per side, so they mark 0.4
    // and 0.8 of full scale. At 360 wide they stand 72 and 144 from the centre.
    const float x = centre + i * kTickSpacing * width;
    draw->AddLine(ImVec2(x, a.y + kTickInset), ImVec2(x, b.y - kTickInset),
                  ImGui::GetColorU32(i == 0 ? theme.text_dim : theme.border), i == 0 ? kCentreTickThickness : 1.0f);
  }
  // A still sensor and a missing gyro both give exactly 0 and leave just the empty scale.
  if (w_fraction == 0) return;
  const float x = centre + width * w_fraction * 0.5f;
  // A negative fraction puts x left of the centre, so min and max restore the corner order. At 360
  // wide, -0.5 fills from 90 left of the centre up to the centre.
  draw->AddRectFilled(ImVec2(std::min(centre, x), a.y + kBarInset), ImVec2(std::max(centre, x), b.y - kBarInset),
                      ImGui::GetColorU32(theme.accent), kBarRadius);
  draw->AddLine(ImVec2(x, a.y + kMarkerInset), ImVec2(x, b.y - kMarkerInset),
                ImGui::GetColorU32(gyro_found ? theme.good : theme.warn), kMarkerThickness);
}

}  // namespace

// The sign is inverted: 2 rad/s at sensitivity 1.5 gives -384. At sensitivity 1 the output
// saturates from 12 rad/s, at sensitivity 4 from 3 rad/s.
float gyro_output(float rate, float sensitivity) {
  return std::clamp(kGyroCountsPerRad * rate * sensitivity, -kGyroFullScale, kGyroFullScale);
}

// Matches player one's stored choice against the connected pads, by instance ID or by GUID. The
// result points into g_pads, so use it at once and do not keep it; null means there is no
// controller source or no match.
const LauncherPadInfo* player_one_pad(const LauncherModel* m) {
  if (m == nullptr || m->settings.pad_source[0] != kSourceController || g_pad_count < 1) return nullptr;
  const int32_t instance = m->pad_instance[0];
  const char* guid = m->settings.pad_guid[0];
  if (instance == 0 && guid[0] == '\0') return nullptr;
  for (int i = 0; i < g_pad_count && i < kLauncherMaxPads; ++i) {
    const LauncherPadInfo& pad = g_pads[i];
    if (instance != 0 && pad.instance_id == instance) return &pad;
    // Both GUIDs must be non-empty, because two empty strings compare equal and would match an
    // unrelated pad.
    if (guid[0] != '\0' && pad.guid[0] != '\0' && std::strcmp(pad.guid, guid) == 0) return &pad;
  }
  return nullptr;
}

namespace controller_cards {

void draw_mouse_card(LauncherModel* m, const LauncherTheme& theme) {
  begin_page_card("cfg_mouse");
  eyebrow_tracked(T("MOUSE"));
  row_label(theme, "Sensitivity");
  float sens = m->settings.mouse_sensitivity;
  ImGui::SetNextItemWidth(kSliderW);
  if (ImGui::SliderFloat("##msens", &sens, kMinMouseSens, kMaxMouseSens, "%.2f"))
    launcher_model_set_mouse_sensitivity(m, sens);
  // The checkboxes flip these local copies, which are then dropped. The model is told to toggle
  // and the new state is read back on the next frame.
  bool invert_x = m->settings.mouse_invert_x != 0, invert_y = m->settings.mouse_invert_y != 0;
  if (ImGui::Checkbox(T("Invert X"), &invert_x)) launcher_model_toggle_mouse_invert_x(m);
  if (ImGui::Checkbox(T("Invert Y"), &invert_y)) launcher_model_toggle_mouse_invert_y(m);
  for (int row = 0; row < static_cast<int>(std::size(kMouseRows)); ++row) mouse_bind_combo(m, row);
  end_page_card();
}

// The pad may be absent, or present without a gyro; both cases keep the card's layout, with zero
// values and a message that tells them apart.
void draw_motion_card(LauncherModel* m, const LauncherTheme& theme) {
  begin_page_card("cfg_motion");
  eyebrow_tracked(T("MOTION"));
  row_label(theme, "Gyro sensitivity");
  float sens = m->settings.gyro_sensitivity;
  ImGui::SetNextItemWidth(kSliderW);
  if (ImGui::SliderFloat("##gyrosens", &sens, kMinGyroSens, kMaxGyroSens, "%.2fx"))
    launcher_model_set_gyro_sensitivity(m, sens);
  const LauncherPadInfo* pad = player_one_pad(m);
  const bool gyro = pad != nullptr && pad->has_gyro != 0;
  const float rate = gyro ? pad->gyro_z : 0.0f;
  // Uses the sensitivity held by the model, not the slider's local, so the meter shows what the
  // settings hold.
  const float output = gyro ? gyro_output(rate, m->settings.gyro_sensitivity) : 0.0f;
  ImGui::Spacing();
  if (gyro)
    ImGui::TextUnformatted(pad->name);  // the device's own name
  else
    ImGui::TextUnformatted(T(pad != nullptr ? "Selected controller has no gyro sensor" : "No gyro controller detected"));
  draw_meter(theme, output / kGyroFullScale, gyro);
  char readout[kReadoutBytes];
  // The format itself is translated, so a translation must keep the two float conversions in this
  // order. Text beyond the buffer is cut off.
  std::snprintf(readout, sizeof readout, T("Output %+.0f / 1536   Sensor %+.2f rad/s"), output, rate);
  ImGui::TextUnformatted(readout);
  ImGui::PushStyleColor(ImGuiCol_Text, theme.text_dim);
  ImGui::TextWrapped("%s", T("A compatible controller motion sensor is used automatically. Mouse drag remains available "
                             "as a fallback."));
  ImGui::PopStyleColor();
  end_page_card();
}

void draw_camera_card(LauncherModel* m, const LauncherTheme& theme) {
  begin_page_card("cfg_camera");
  // Must run before the table below reads camera_rows.
  launcher_binds_refresh_camera(m);
  eyebrow_tracked(T("3D CAMERA"));
  ImGui::TextColored(theme.text_dim, "%s",
                     T("Active while the enabled Voxel mod is running. Right-stick look is the gamepad default; "
                       "keyboard actions use the numpad."));
  ImGui::Spacing();
  if (ImGui::BeginTable("camera_binds", 3, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Action"), ImGuiTableColumnFlags_WidthStretch, 1.2f);
    ImGui::TableSetupColumn(T("Keyboard"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn(T("Gamepad default"), ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int j = 0; j < kCameraActions; ++j) {
      ImGui::TableNextRow();
      // Two actions can show the same binding text, so the row index keeps their buttons distinct.
      ImGui::PushID(j);
      ImGui::TableNextColumn();
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(T(kActionLabels[j]));
      ImGui::TableNextColumn();
      const bool listening = m->camera_capture_active && m->camera_capture_index == j;
      // The listening row remains a button, and pressing it starts the capture again for the same
      // action. A width of -1 stretches it across the column.
      const bool pressed = listening ? listening_button(T("[ press a key... ]"), ImVec2(-1, 0), theme)
                                     : ImGui::Button(m->camera_rows[j], ImVec2(-1, 0));
      if (pressed) launcher_model_begin_camera_capture(m, j);
      ImGui::TableNextColumn();
      ImGui::TextColored(theme.text_dim, "%s", T(kPadDefaults[j]));
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::Spacing();
  if (ImGui::Button(T("Reset Camera Bindings"))) launcher_binds_reset_camera(m);
  if (m->camera_capture_active) ImGui::TextColored(theme.warn, "%s", T("Listening... (Esc cancels, Backspace unbinds)"));
  end_page_card();
}

// Both checkboxes work on copies and send a toggle to the model, as the invert boxes of the mouse
// card do.
void draw_zapper_card(LauncherModel* m, const LauncherTheme& theme) {
  begin_page_card("cfg_zapper");
  ImGui::TextColored(theme.accent, "%s", T("ZAPPER (LIGHT GUN)"));
  ImGui::Spacing();
  ImGui::TextColored(theme.text_dim, "%s", T("The mouse is the Zapper: move to aim, left-click to fire."));
  ImGui::Dummy(ImVec2(0, 4));
  bool mouse = m->zapper_mouse, crosshair = m->zapper_crosshair;
  if (ImGui::Checkbox(T("Mouse acts as the Zapper"), &mouse)) launcher_model_toggle_zapper_mouse(m);
  if (ImGui::Checkbox(T("Show crosshair (hides the OS cursor)"), &crosshair)) launcher_model_toggle_zapper_crosshair(m);
  end_page_card();
}

}  // namespace controller_cards
