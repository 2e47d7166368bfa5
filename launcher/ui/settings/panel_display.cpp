// The settings page's display panel: the "disp" child, its two layouts and the combo rows.
#include <algorithm>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/settings/display_rows.h"
#include "launcher/ui/settings/settings_rows.h"

namespace {

using settings_ui::row_label;

// Pairs a stored setting value with its untranslated label. label_of and choice_combo both work on
// arrays of these, so a new option needs just a new table entry.
struct Choice {
  int32_t value;
  const char* label;
};

constexpr Choice kScaleChoices[] = {{1, "1x"}, {2, "2x"}, {3, "3x"}, {4, "4x"}, {5, "5x"}, {6, "6x"}};
constexpr Choice kFullscreenChoices[] = {{0, "Off"}, {1, "Borderless"}, {2, "Exclusive"}};
constexpr Choice kRunAheadChoices[] = {{0, "Off"}, {1, "1 frame"}, {2, "2 frames"}, {3, "3 frames"}, {4, "4 frames"}};

constexpr float kComboWidth = 150;
constexpr float kAspectButtonWidth = 180;
constexpr float kAspectTagGap = 8;

const char* tr(const char* text) { return launcher_i18n_text(text); }

// The label of value in table, or "" when the value is not in it.
template <std::size_t N>
const char* label_of(const Choice (&table)[N], int32_t value) {
  // The "" for an unknown value matters to choice_combo, which then shows an empty box. A stored
  // fullscreen value of 7, for example, matches no entry.
  for (const Choice& c : table)
    if (c.value == value) return c.label;
  return "";
}

// A combo over table; returns the chosen value, or `current` when nothing was chosen.
template <std::size_t N>
int32_t choice_combo(const char* id, const char* preview, const Choice (&table)[N], int32_t selected, int32_t current) {
  // Starting from current means that a closed list, or an open one without a click, returns the
  // value it was given. Callers can therefore pass the result to a setter unconditionally.
  int32_t chosen = current;
  ImGui::SetNextItemWidth(kComboWidth);
  // An empty preview skips the translation lookup and is drawn as an empty box.
  if (ImGui::BeginCombo(id, preview[0] != '\0' ? tr(preview) : "")) {
    for (const Choice& c : table) {
      const bool is_selected = c.value == selected;
      if (ImGui::Selectable(tr(c.label), is_selected)) chosen = c.value;
      if (is_selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  return chosen;
}

// The shader and HD pack rows both have a "Browse": each row keeps its items in an id scope.
void shader_row(LauncherModel* m, const LauncherTheme& th) {
  ImGui::PushID("shader");
  draw_shader_row(m, th);
  ImGui::PopID();
}

void hdpack_row(LauncherModel* m, const LauncherTheme& th, bool full) {
  ImGui::PushID("hdpack");
  if (full) display_rows::hdpack_full(m, th);
  else display_rows::hdpack_compact(m, th);
  ImGui::PopID();
}

// The order of the calls is the order on screen. Window scale, fullscreen, a filter row and the
// shader row are always called; the others depend on what the model offers.
void compact_layout(LauncherModel* m, const LauncherTheme& th) {
  namespace rows = display_rows;
  row_window_scale(m, th);
  row_fullscreen(m, th);
  if (m->layout_count > 0) rows::screen_layout(m, th);
  draw_aspect_row(m, th);
  if (m->integer_scale_offered) rows::integer_scale(m, th);
  // One filter row or the other is drawn, never both.
  if (m->sharp_filter_offered) rows::scaling_filter(m, th, kAspectButtonWidth);
  else rows::linear_filter(m, th);
  if (m->affine_filter_offered) rows::affine_filter(m, th);
  if (m->frame_blend_offered) rows::frame_blend(m, th);
  if (m->run_ahead_offered) row_run_ahead(m, th);
  if (m->vsync_offered) rows::vsync_checkbox(m, th);
  shader_row(m, th);
  if (m->hdpack_offered) hdpack_row(m, th, false);
}

// Differs from compact_layout in more than length: window size can replace window scale, vsync is
// a list, and the HD pack row has no Browse button.
void full_layout(LauncherModel* m, const LauncherTheme& th) {
  namespace rows = display_rows;
  // The two size rows exclude each other, so the window's size has one control at a time.
  if (m->window_size_offered) rows::window_size(m, th);
  else row_window_scale(m, th);
  if (m->integer_scale_offered) rows::integer_scale(m, th);
  if (launcher_model_renderer_offered(m) != 0) rows::renderer(m, th);
  if (m->supersampling_offered) rows::supersampling(m, th);
  row_fullscreen(m, th);
  if (m->layout_count > 0) rows::screen_layout(m, th);
  draw_aspect_row(m, th);
  // The first match wins. If both the sharp and the texture filter are offered, only the scaling
  // filter row appears; linear filtering is the fallback when neither is.
  if (m->sharp_filter_offered) rows::scaling_filter(m, th, kComboWidth);
  else if (m->texture_filter_offered) rows::texture_filter(m, th);
  else rows::linear_filter(m, th);
  if (m->frame_blend_offered) rows::frame_blend(m, th);
  // Drawn before the FMV row, which reads settings.antialiasing to decide whether it is greyed and
  // so sees a click made here.
  if (m->display_option_a_offered) rows::antialiasing(m, th);
  if (m->fmv_filter_offered) rows::fmv_filter(m, th);
  if (m->affine_filter_offered) rows::affine_filter(m, th);
  shader_row(m, th);
  if (m->display_option_c_offered) rows::perspective_textures(m, th);
  if (m->screen_kind_offered) rows::screen_model(m, th);
  if (m->scanlines_offered) rows::scanlines(m, th);
  // Needs a renderer other than index 0 as well as the offer. The renderer row comes earlier, so
  // this test uses the choice it has just handled.
  if (m->frame_interp_offered && m->settings.renderer_index != 0) rows::frame_interpolation(m, th);
  if (m->vsync_offered) rows::vsync_combo(m, th);
  if (m->display_option_b_offered) rows::skip_fmv(m, th);
  if (m->rewind_offered) rows::rewind(m, th);
  if (m->run_ahead_offered) row_run_ahead(m, th);
  if (m->hdpack_offered) hdpack_row(m, th, true);
}

}  // namespace

// Does nothing without a model or a theme; the row functions below rely on this check. It then
// picks the container, and draw_display_controls fills it.
void panel_video_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (model == nullptr || theme == nullptr) return;
  if (settings_ui::display_fills_page(model, g_settings_two_col)) {
    if (ImGui::BeginChild("disp", ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
      draw_display_controls(model, *theme);
    // Must run even when BeginChild returned false, or ImGui's window stack would be left
    // unbalanced. The same shape is used for the card below.
    ImGui::EndChild();
    return;
  }
  if (vui::begin_card("disp", 0, true)) draw_display_controls(model, *theme);
  vui::end_card();
}

void draw_display_controls(LauncherModel* model, const LauncherTheme& theme) {
  eyebrow_tracked(tr("DISPLAY"));
  // The choice is made anew in each frame, so a change in the model can switch layouts without any
  // stored state here.
  if (settings_ui::display_full_layout(model)) full_layout(model, theme);
  else compact_layout(model, theme);
}

void row_window_scale(LauncherModel* m, const LauncherTheme& th) {
  const int32_t s = m->settings.scale;
  // Values below 2 show as "1x", including 0 and negatives, which the table does not hold. A
  // stored 9 has no label and gives an empty box.
  const char* preview = s < 2 ? "1x" : label_of(kScaleChoices, s);
  row_label(tr("Window scale"), kComboWidth, th);
  // Raises 0 or less to 1, so that "1x" is marked in the list and 1 is what goes back to the
  // model. A 9 passes through unchanged to the setter.
  const int32_t current = std::max(s, 1);
  // Called every frame: a stored value outside 1..6 is clamped once it has been shown.
  launcher_model_set_scale(m, choice_combo("##window_scale", preview, kScaleChoices, current, current));
}

void row_fullscreen(LauncherModel* m, const LauncherTheme& th) {
  const int32_t f = m->settings.fullscreen;
  row_label(tr("Fullscreen"), kComboWidth, th);
  // The setter runs in every frame and gets the stored value back unless an entry was clicked. A
  // value outside the table shows an empty box with no entry marked.
  launcher_model_set_fullscreen(m, choice_combo("##fullscreen", label_of(kFullscreenChoices, f), kFullscreenChoices, f, f));
}

void row_run_ahead(LauncherModel* m, const LauncherTheme& th) {
  const int32_t r = m->settings.run_ahead;
  row_label(tr("Run-ahead"), kComboWidth, th);
  // Depth is counted in frames and stored as is, so "2 frames" stores 2. As with fullscreen, the
  // setter is called in every frame.
  launcher_model_set_run_ahead(m, choice_combo("##run_ahead", label_of(kRunAheadChoices, r), kRunAheadChoices, r, r));
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr("Emulate ahead and show a frame from the future, so\nthe game's own input lag is hidden. "
                               "Each frame of depth\ncosts one extra emulated frame -- start at 1.\n\nLocal only: the "
                               "runtime turns it off during netplay,\nwhere a peer's input cannot be predicted."));
}

void draw_aspect_row(LauncherModel* m, const LauncherTheme& th) {
  // Either source is enough to show the row: a non-empty list of host names, or a non-zero mask. A
  // name pointer with a count of 0 does not count as a list.
  if (!((m->aspect_names != nullptr && m->aspect_count > 0) || m->aspect_mask != 0)) return;
  const char* experimental = "EXPERIMENTAL";
  // The width given to row_label covers button and tag together, so the tag has room beside the
  // button. With a tag 90 wide that is 180 + 8 + 90 = 278, while the button itself stays at 180.
  float width = kAspectButtonWidth;
  if (m->aspect_flag) width += kAspectTagGap + ImGui::CalcTextSize(experimental).x;
  // The host may name the row itself; a null or empty label falls back to "Aspect ratio".
  const bool own_label = m->aspect_label != nullptr && m->aspect_label[0] != '\0';
  row_label(own_label ? tr(m->aspect_label) : tr("Aspect ratio"), width, th);
  // The button's text changes with the chosen aspect, and the scope keeps it apart from other
  // buttons with the same text.
  ImGui::PushID("aspect_ratio");
  // Host aspect names are the host's own text: not translated.
  if (ImGui::Button(launcher_model_aspect_label(m), ImVec2(kAspectButtonWidth, settings_ui::kRowButtonHeight)))
    launcher_model_cycle_aspect(m);
  ImGui::PopID();
  if (m->aspect_flag) {
    ImGui::SameLine(0, kAspectTagGap);
    ImGui::AlignTextToFramePadding();
    settings_ui::coloured_text(experimental, th.warn);
  }
  if (m->aspect_tooltip != nullptr && m->aspect_tooltip[0] != '\0' && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr(m->aspect_tooltip));
}
