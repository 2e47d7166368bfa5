// The display panel's optional rows: each shown only where draw_display_controls finds its
// capability on, each changing the model only through its launcher_model_* operation.
#include <algorithm>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "launcher/ui/settings/display_rows.h"
#include "launcher/ui/settings/settings_rows.h"

namespace display_rows {

namespace {

using settings_ui::kRowButtonHeight;
using settings_ui::row_button;
using settings_ui::row_checkbox;
using settings_ui::row_label;

constexpr float kFullWidth = 150;
constexpr float kCompactButtonWidth = 180;
constexpr float kScreenModelWidth = 220;
constexpr float kPathGap = 14;
// Used twice in hdpack_compact, to size the button and to reserve its room beside the path, so
// both follow a change here.
constexpr float kBrowseWidth = 78;
// Must match the value of the "Off" entry in kVsync, because vsync_checkbox compares the stored
// mode with it.
constexpr int kVsyncOff = 2;

// Pairs a value of settings.vsync_mode with its label. The label is stored untranslated and goes
// through tr when it is drawn.
struct VsyncChoice {
  int32_t value;
  const char* label;
};
// Off comes first although its value is 2.
constexpr VsyncChoice kVsync[] = {{2, "Off"}, {1, "On"}, {3, "Adaptive"}};

const char* tr(const char* text) { return launcher_i18n_text(text); }

// Applies to the item drawn last, so the call must directly follow its control. Passing the text
// through "%s" keeps a percent sign in a translation from being read as a format.
void tip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr(text));
}

// The button's text is the current value, and ImGui derives an item's id from its text. Without
// the scope, two rows that both read "Off" would share an id, and the id would change with each
// new value. Returns true in the frame of the press, and the caller then changes the model.
bool scoped_button(const char* scope, const char* label, const char* text, float width, const LauncherTheme& th) {
  row_label(tr(label), width, th);
  ImGui::PushID(scope);
  const bool pressed = ImGui::Button(tr(text), ImVec2(width, kRowButtonHeight));
  ImGui::PopID();
  return pressed;
}

}  // namespace

void screen_layout(LauncherModel* m, const LauncherTheme& th) {
  if (scoped_button("screen_layout", "Screen layout", launcher_model_display_layout_label(m),
                    kCompactButtonWidth, th))
    launcher_model_cycle_display_layout(m);
}

void integer_scale(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Integer scaling", "##intscale", m->settings.integer_scale != 0, th))
    launcher_model_toggle_integer_scale(m);
}

// The compact layout passes 180 here and the full layout 150, to line up with their neighbouring
// controls.
void scaling_filter(LauncherModel* m, const LauncherTheme& th, float width) {
  if (row_button("Scaling filter", launcher_model_scaling_filter_label(m), width, th))
    launcher_model_cycle_scaling_filter(m);
}

void linear_filter(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Linear filtering", "##filter", m->settings.linear_filter != 0, th))
    launcher_model_toggle_filter(m);
}

void affine_filter(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Affine background smoothing", "##affine_filter", m->settings.affine_filter != 0, th))
    launcher_model_toggle_affine_filter(m);
}

void frame_blend(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Frame blending", "##frame_blend", m->settings.frame_blend != 0, th))
    launcher_model_toggle_frame_blend(m);
  tip("Average each frame with the previous one.\nSteadies alternate-frame flicker transparency\n(thrusters, "
      "explosions) as a CRT would; costs a\nlittle motion ghosting.");
}

void vsync_checkbox(LauncherModel* m, const LauncherTheme& th) {
  // Any mode other than 2 shows as ticked, so a stored 3 (Adaptive) looks the same as 1 (On) here.
  // The vsync_combo row tells them apart.
  if (row_checkbox("VSync", "##vsync", m->settings.vsync_mode != kVsyncOff, th)) launcher_model_toggle_vsync(m);
  tip("On: the swap waits for the panel \xe2\x80\x94 no tearing.\nOff: swap immediately \xe2\x80\x94 lowest display "
      "latency, may tear.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run "
      "the game fast.");
}

// Offers the three modes by name, where vsync_checkbox has just two states. The closed box takes
// its text from the model, while the open list comes from kVsync.
void vsync_combo(LauncherModel* m, const LauncherTheme& th) {
  row_label(tr("VSync"), kFullWidth, th);
  ImGui::SetNextItemWidth(kFullWidth);
  // ImGui requires EndCombo only when BeginCombo returned true, which is why it sits inside the
  // block.
  if (ImGui::BeginCombo("##vsync_mode", tr(launcher_model_vsync_label(m)))) {
    for (const VsyncChoice& c : kVsync) {
      // Compared before the click is handled, so after a new choice the mark moves in the next
      // frame.
      const bool selected = m->settings.vsync_mode == c.value;
      if (ImGui::Selectable(tr(c.label), selected)) launcher_model_set_vsync(m, c.value);
      // Puts keyboard and gamepad focus on the current entry when the list opens.
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  tip("On: the swap waits for the panel \xe2\x80\x94 no tearing.\nOff: swap immediately \xe2\x80\x94 lowest display "
      "latency, may tear.\nAdaptive: vsync while the game keeps up, immediate when it drops below the refresh "
      "rate.\n\nThe runtime still paces frames to the console's own rate either way, so Off does not run the game "
      "fast.");
}

void window_size(LauncherModel* m, const LauncherTheme& th) {
  if (row_button("Window size", launcher_model_window_size_label(m), kFullWidth, th))
    launcher_model_cycle_window_size(m);
}

// The list comes from the model, and a renderer is known by its position in that list. The tooltip
// adds the model's note on the current renderer when there is one.
void renderer(LauncherModel* m, const LauncherTheme& th) {
  row_label(tr("Renderer"), kFullWidth, th);
  ImGui::SetNextItemWidth(kFullWidth);
  if (ImGui::BeginCombo("##renderer", tr(launcher_model_renderer_label(m)))) {
    const int n = launcher_model_renderer_count(m);
    for (int i = 0; i < n; ++i) {
      const char* label = launcher_model_renderer_label_at(m, i);
      // A blank entry is skipped but still uses up its index. If entry 1 is blank, the next one
      // shown still sets renderer 2, so i must not be replaced by a count of visible entries.
      if (label == nullptr || label[0] == '\0') continue;
      const bool selected = m->settings.renderer_index == i;
      // Keeps two renderers with equal labels, or equal translations, from sharing an id.
      ImGui::PushID(i);
      if (ImGui::Selectable(tr(label), selected)) launcher_model_set_renderer(m, i);
      ImGui::PopID();
      if (selected) ImGui::SetItemDefaultFocus();
    }
    ImGui::EndCombo();
  }
  // Built by hand instead of through tip, because the note has its own dim colour. The label is
  // read again here, after a click in the list has been handled.
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(tr(launcher_model_renderer_label(m)));
    const char* note = launcher_model_renderer_note(m);
    if (note != nullptr && note[0] != '\0') settings_ui::coloured_text(tr(note), th.text_dim);
    ImGui::EndTooltip();
  }
}

void supersampling(LauncherModel* m, const LauncherTheme& th) {
  // The scope stays fixed while the button text moves through the levels, so the button keeps its
  // id across a change.
  if (scoped_button("supersampling", "Supersampling", launcher_model_supersampling_label(m), kFullWidth, th))
    launcher_model_cycle_supersampling(m);
  tip("Internal-resolution SSAA.\nOffline: full software/GL supersampling.\nNetplay (OpenGL): present quality via "
      "GPU FBO;\nCPU VRAM authority stays at 1x for snaps/digests.");
}

void texture_filter(LauncherModel* m, const LauncherTheme& th) {
  if (row_button("Texture filtering", launcher_model_texture_filter_label(m), kFullWidth, th))
    launcher_model_toggle_texture_filter(m);
}

void antialiasing(LauncherModel* m, const LauncherTheme& th) {
  if (scoped_button("antialiasing", "Antialiasing", launcher_model_aa_label(m), kFullWidth, th))
    launcher_model_cycle_aa(m);
}

// Draws either a working button or a greyed one. The greyed branch calls no model operation, so
// the stored filter is kept and shows again once antialiasing is turned on.
void fmv_filter(LauncherModel* m, const LauncherTheme& th) {
  row_label(tr("FMV filtering"), kFullWidth, th);
  ImGui::PushID("fmv_filter");
  // Where antialiasing is not offered, its stored value is ignored and the button works. Where it
  // is offered, a value of 0 greys the row, and 1 or more enables it.
  if (!m->display_option_a_offered || m->settings.antialiasing != 0) {
    if (ImGui::Button(tr(launcher_model_fmv_filter_label(m)), ImVec2(kFullWidth, kRowButtonHeight)))
      launcher_model_cycle_fmv_filter(m);
  } else {
    ImGui::BeginDisabled();
    // Shows the fixed text "Nearest" whatever filter is stored, since that is how video is
    // presented in this state.
    ImGui::Button(tr("Nearest"), ImVec2(kFullWidth, kRowButtonHeight));
    vui::tooltip_for_last_item(tr("Antialiasing is off, so video is presented with hard pixels."));
    ImGui::EndDisabled();
  }
  ImGui::PopID();
}

void perspective_textures(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Perspective textures", "##persptex", m->settings.perspective_texturing != 0, th))
    launcher_model_toggle_perspective_texturing(m);
  vui::tooltip_for_last_item(
      tr("Interpolates textures with perspective, which stops large floors and walls from warping as the camera "
         "moves.\n\nApplied only to polygons the runtime can prove came from the 3D pipeline, so 2D art and menus "
         "are left alone."));
}

void screen_model(LauncherModel* m, const LauncherTheme& th) {
  if (row_button("Screen model", launcher_model_screen_kind_label(m), kScreenModelWidth, th))
    launcher_model_cycle_screen_kind(m);
}

// Lays out label and checkbox by hand, and adds a strength slider below while scanlines are on.
void scanlines(LauncherModel* m, const LauncherTheme& th) {
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(tr("Scanlines"), th.text_dim);
  ImGui::SameLine(0, th.space_m);
  // ImGui writes the new state into this local copy. The model changes through the toggle call,
  // and the copy is filled again in the next frame.
  bool on = m->settings.scanlines != 0;
  if (ImGui::Checkbox("##scanlines", &on)) launcher_model_toggle_scanlines(m);
  tip("Darkens the gaps between display lines for a CRT look.\nApplied at the console's own scanline pitch; "
      "cleanest when the\nwindow is at least twice the console's line count tall.");
  // Tested after the checkbox has handled its click, so the slider row follows the new state.
  if (m->settings.scanlines == 0) return;
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(tr("Scanline strength"), th.text_dim);
  ImGui::SameLine(0, th.space_m);
  ImGui::PushID("scanline_strength");
  int pct = launcher_model_scanline_strength_pct(m);
  ImGui::SetNextItemWidth(kFullWidth);
  // The slider works on a local copy, and the setter runs only in frames where the value changed.
  // Dragging covers 1 to 100, so it cannot reach 0; turning the effect off is the checkbox's job.
  // The format prints 40 as "40%".
  if (ImGui::SliderInt("##scanline_strength", &pct, 1, 100, "%d%%")) launcher_model_set_scanline_strength_pct(m, pct);
  ImGui::PopID();
}

// The target row depends on the checkbox above it and is left out, not greyed, while interpolation
// is off.
void frame_interpolation(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Frame interpolation", "##fi", m->settings.frame_interp != 0, th))
    launcher_model_toggle_frame_interp(m);
  if (m->settings.frame_interp == 0) return;
  if (row_button("Presentation target", launcher_model_interp_fps_label(m), kFullWidth, th))
    launcher_model_cycle_interp_fps(m);
}

void skip_fmv(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Skip FMVs", "##skipfmv", m->settings.skip_fmv != 0, th)) launcher_model_toggle_skip_fmv(m);
}

void rewind(LauncherModel* m, const LauncherTheme& th) {
  if (row_checkbox("Rewind", "##rewind_enabled", m->settings.rewind_enabled != 0, th))
    launcher_model_toggle_rewind_enabled(m);
  tip("Rewind the last few seconds of play (F8, or Select+R3).\nOff by default: it keeps whole-machine snapshots in "
      "memory,\nwhich costs hundreds of MB and a capture every few frames.\nTurning it off frees that immediately.");
  // Read after this frame's click, so the rows follow the box as it is now shown.
  const bool off = m->settings.rewind_enabled == 0;
  // Begin and end both test the same saved flag, so they stay paired whatever the buttons in
  // between do to the model. An unmatched BeginDisabled would grey whatever is drawn next.
  if (off) ImGui::BeginDisabled();
  if (row_button("Rewind buffer", launcher_model_rewind_depth_label(m), kFullWidth, th))
    launcher_model_cycle_rewind_depth(m);
  tip("How many local rewind snapshots to keep (50 / 100 / 150 / 200).\nEach one is a few MB of machine "
      "state.\nTakes effect on the next launch.");
  if (row_button("Rewind interval", launcher_model_rewind_interval_label(m), kFullWidth, th))
    launcher_model_cycle_rewind_interval(m);
  tip("Frames between rewind snapshots (1 / 4 / 8 / 12 / 15).\nFMV still densifies toward 4 when this is "
      "sparser.\nTakes effect on the next launch.");
  if (off) ImGui::EndDisabled();
}

// Puts checkbox, folder path and Browse button on one line. The path gets the space left over and
// is shortened to fit.
void hdpack_compact(LauncherModel* m, const LauncherTheme& th) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD texture pack"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, kPathGap);
  // Subtracts the button and a gap from what is left of the line. With 300 left and a space_s of
  // 10, the path gets 300 - 78 - 10 = 212. On a narrow line it gets kMinPathWidth instead, as the
  // subtraction could even go below zero.
  const float width = std::max(settings_ui::kMinPathWidth, ImGui::GetContentRegionAvail().x - kBrowseWidth - th.space_s);
  ImGui::AlignTextToFramePadding();
  settings_ui::coloured_text(settings_ui::elided(m->settings.hdpack_dir, tr("(not set)"), width).c_str(), th.text_dim);
  ImGui::SameLine();
  settings_ui::align_right(kBrowseWidth);
  if (ImGui::Button(tr("Browse"), ImVec2(kBrowseWidth, kRowButtonHeight))) {
    // The callback holds the bare model pointer, so the model must still exist when it runs. A
    // null folder means nothing was picked, and the stored one stays.
    ui_pick_folder(m, tr("Select HD pack folder (contains hires.txt)"), [m](const char* dir) {
      if (dir != nullptr) launcher_model_set_hdpack_dir(m, dir);
    });
  }
}

// Shows the pack's name in place of its path and has no Browse button, so the name may use the
// rest of the line.
void hdpack_full(LauncherModel* m, const LauncherTheme& th) {
  bool on = m->settings.hdpack_enabled != 0;
  if (ImGui::Checkbox(tr("HD textures"), &on)) launcher_model_toggle_hdpack(m);
  ImGui::SameLine(0, kPathGap);
  const char* dir = m->settings.hdpack_dir;
  // The folder's own name is the player's text: not translated.
  const std::string name = dir[0] != '\0' ? settings_ui::hdpack_shown_name(dir) : tr("(none selected)");
  ImGui::AlignTextToFramePadding();
  // The shortened string is a temporary that lives until the end of this statement. Its c_str()
  // must therefore be used within the call and not saved.
  settings_ui::coloured_text(settings_ui::elided(name.c_str(), "", ImGui::GetContentRegionAvail().x).c_str(),
                             th.text_dim);
  // Gives the whole path on hover, untranslated, since the row itself shows just the name.
  if (dir[0] != '\0') vui::tooltip_for_last_item(dir);
}

}  // namespace display_rows
