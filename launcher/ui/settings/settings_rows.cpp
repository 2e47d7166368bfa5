/*
 * Places the label and control rows that the settings panels are built from, and works out from
 * the launcher model which layout, hotkeys and columns apply. The row helpers act by moving the
 * ImGui cursor, so each has to run just before the item it positions; row_checkbox and row_button
 * both build on row_label. The layout functions only read the model and draw nothing.
 */
#include "launcher/ui/settings/settings_rows.h"

#include <algorithm>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_widgets.h"

namespace settings_ui {

namespace {

constexpr float kHotkeyColumnWidth = 280;
constexpr int kMaxHotkeyColumns = 3;
// Bit n stands for hotkey n: 2047 is 2^11 - 1, bits 0 to 10, and 14336 below is 2048 + 4096 +
// 8192, bits 11 to 13.
constexpr uint32_t kHotkeysWithoutProfile = 2047;  // hotkeys 0..10
constexpr uint32_t kSolarHotkeys = 14336;          // hotkeys 11, 12, 13
constexpr uint32_t kOpenLauncherHotkey = 65536;    // hotkey 16

// Either source of aspect choices is enough: a name list with at least one entry, or a nonzero
// mask.
bool aspect_row_shown(const LauncherModel* m) {
  return (m->aspect_names != nullptr && m->aspect_count > 0) || m->aspect_mask != 0;
}

}  // namespace

void row_label(const char* label, float control_width, const LauncherTheme& theme) {
  ImGui::AlignTextToFramePadding();
  coloured_text(label, theme.text_dim);
  ImGui::SameLine();
  const float avail = ImGui::GetContentRegionAvail().x;
  // With 400 available and a control of 120 the cursor moves 280. With 100 available the
  // difference is -20, so space_m is used and the control runs past the edge instead of covering
  // the label.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(theme.space_m, avail - control_width));
}

bool row_checkbox(const char* label, const char* id, bool ticked, const LauncherTheme& theme) {
  row_label(launcher_i18n_text(label), ImGui::GetFrameHeight(), theme);
  // ImGui flips this copy, which is then dropped. The result reports the click, and the tick
  // changes once the caller passes a new state.
  bool value = ticked;
  return ImGui::Checkbox(id, &value);
}

bool row_button(const char* label, const char* text, float control_width, const LauncherTheme& theme) {
  row_label(launcher_i18n_text(label), control_width, theme);
  return ImGui::Button(launcher_i18n_text(text), ImVec2(control_width, kRowButtonHeight));
}

void row_gap(float height) {
  // What Dummy(0, height) would advance: the height and one item spacing.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height + ImGui::GetStyle().ItemSpacing.y);
}

void align_right(float width) {
  const float avail = ImGui::GetContentRegionAvail().x;
  // When the item is wider than the space left the cursor stays put, since moving it left would
  // draw over what precedes it.
  if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - width);
}

void coloured_text(const char* text, const ImVec4& colour) { text_coloured(colour, text); }

std::string elided(const char* text, const char* empty_text, float width) {
  char out[kElidedBytes];
  elide_left(text != nullptr && text[0] != '\0' ? text : empty_text, width, out, sizeof out);
  return out;
}

bool display_full_layout(const LauncherModel* m) {
  return m->window_size_offered || launcher_model_renderer_offered(m) != 0 || m->supersampling_offered ||
         m->display_option_a_offered || m->texture_filter_offered || m->screen_kind_offered ||
         m->scanlines_offered || m->fmv_filter_offered || m->frame_interp_offered || m->display_option_b_offered ||
         m->display_option_c_offered || m->rewind_offered;
}

// Each optional row rules the full page out, including those that display_full_layout tests, so a
// new optional row has to be added to one of the two lists.
bool display_fills_page(const LauncherModel* m, bool two_columns) {
  const bool optional = display_full_layout(m) || aspect_row_shown(m) || m->shader_offered ||
                        m->sharp_filter_offered || m->affine_filter_offered || m->frame_blend_offered ||
                        m->vsync_offered || m->run_ahead_offered || m->layout_count > 0 ||
                        m->integer_scale_offered || m->hdpack_offered;
  return !optional && two_columns;
}

bool audio_fills_page(const LauncherModel* m, bool two_columns) {
  return !m->audio_option_offered && m->language_count <= 0 && m->audio_device_count <= 0 && two_columns;
}

uint32_t hotkey_mask(const LauncherModel* m) {
  // A profile's mask replaces the default set entirely. The capabilities below only add bits,
  // whatever the profile left out.
  uint32_t mask = m->profile != nullptr ? static_cast<uint32_t>(m->profile->hotkey_mask) : kHotkeysWithoutProfile;
  if (m->solar_offered) mask |= kSolarHotkeys;
  if (m->extra_hotkeys_offered) mask |= kOpenLauncherHotkey;
  return mask;
}

int hotkey_columns(float available_width) {
  // The fraction is dropped: 700 / 280 gives 2 columns. 200 gives 0, raised to 1, and 1500 gives
  // 5, lowered to 3.
  const int n = static_cast<int>(available_width / kHotkeyColumnWidth);
  return std::clamp(n, 1, kMaxHotkeyColumns);
}

std::string hdpack_shown_name(const char* dir) {
  const std::string text = dir != nullptr ? dir : "";
  // Searches from the end. In "packs/hd/" the last slash has nothing after it and is passed over,
  // so the slash at index 5 decides and "hd/" is returned. Text without a separator comes back
  // whole.
  for (std::size_t i = text.size(); i-- > 0;) {
    // A trailing separator is kept with the component before it.
    if ((text[i] == '/' || text[i] == '\\') && i + 1 < text.size()) return text.substr(i + 1);
  }
  return text;
}

}  // namespace settings_ui
