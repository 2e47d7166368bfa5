// The dashboard and settings pages: which panels a profile names, and where each one goes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/core/launcher_settings_ops.h"

// Set by each dashboard layout just before it draws the game panel. It is true only for the
// two-column layout without a save panel, where the left column takes the full height.
bool g_game_fill_h = false;
// Raised only around the save panel in the layout for three or more players, and lowered again
// straight after.
bool g_save_fill_h = false;
bool g_settings_two_col = true;
bool g_snes_settings = false;

namespace {

// Below this logical width the dashboard is one column.
constexpr int kDashboardTwoColumnWidth = 820;
constexpr float kDashboardLeftWidth = 400;
// Used for the video and audio columns only when they stand side by side and have no optional
// rows.
constexpr float kVideoAudioFixedHeight = 240;
constexpr float kSettingsLabelWidgetWidth = 150;
constexpr int kManyPlayers = 3;
// Longest child name without its terminator. The prefix "set_r_" takes 6 characters, so 41 of a
// panel's id are kept.
constexpr size_t kChildNameMax = 47;

// Accepts a null panel, so lookup results can be passed on unchecked.
void draw(const LauncherPanel* panel, LauncherModel* model, const LauncherTheme& theme) {
  if (panel != nullptr && panel->draw != nullptr) panel->draw(model, &theme);
}

// The gap belongs to the panel: one that is absent leaves no empty space behind.
void spaced(const LauncherPanel* panel, LauncherModel* model, const LauncherTheme& theme, float gap) {
  if (panel == nullptr) return;
  ImGui::Dummy(ImVec2(0, gap));
  draw(panel, model, theme);
}

void draw_dashboard_narrow(const LauncherPanel* const order[5], LauncherModel* model, const LauncherTheme& theme) {
  // An earlier frame in a wider window may have left this true.
  g_game_fill_h = false;
  bool first = true;
  for (int i = 0; i < 5; ++i) {
    if (order[i] == nullptr) continue;
    // Spacing goes between the panels that are present, so a missing first panel leaves no gap at
    // the top.
    if (!first) ImGui::Spacing();
    draw(order[i], model, theme);
    first = false;
  }
}

}  // namespace

void draw_dashboard(LauncherModel* model, const LauncherTheme& theme, int width) {
  if (model->profile == nullptr || model->profile->dashboard_panels == nullptr) return;
  const char* const* list = model->profile->dashboard_panels;
  const LauncherPanel* game = find_composed(list, "game", model);
  const LauncherPanel* ctrl = find_composed(list, "controller", model);
  const LauncherPanel* save = find_composed(list, "save", model);
  const LauncherPanel* tpak = find_composed(list, "tpak", model);
  const LauncherPanel* identity = find_composed(list, "identity", model);
  const float gap = theme.space_m;
  // A width of 819 gives one column and 820 gives two.
  if (width < kDashboardTwoColumnWidth) {
    const LauncherPanel* const order[5] = {game, ctrl, tpak, identity, save};
    draw_dashboard_narrow(order, model, theme);
    return;
  }
  if (save != nullptr) {
    if (game != nullptr) {
      // Keeps the column's own background from covering the backdrop. The colour stays pushed
      // while the panel draws, so it applies to child windows inside it too.
      ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
      vui::begin_card("dash_l", kDashboardLeftWidth, false);
      g_game_fill_h = false;
      draw(game, model, theme);
      vui::end_card();
      ImGui::PopStyleColor();
      if (ctrl == nullptr) return;
      ImGui::SameLine(0, gap);
    } else if (ctrl == nullptr) {
      return;
    }
    // With one or two players the right column grows with its content. From three on it gets a
    // fixed height, and the controllers scroll in a child of their own, so the panels below keep
    // their place.
    if (launcher_model_visible_player_count(model) < kManyPlayers) {
      vui::begin_card("dash_r", 0, false);
      draw(ctrl, model, theme);
      spaced(tpak, model, theme, gap);
      spaced(identity, model, theme, gap);
      spaced(save, model, theme, gap);
      vui::end_card();
    } else {
      const float h = std::max(80.0f, ImGui::GetContentRegionAvail().y);
      ImGui::BeginChild("dash_r", ImVec2(0, h), false, ImGuiWindowFlags_NoScrollbar);
      // Reserves 300 plus the gap for the panels below. With 700 available and a gap of 12 the
      // controllers get 388; with 350 the rest would be 38, so the minimum of 100 applies.
      const float ctrl_h = std::max(100.0f, ImGui::GetContentRegionAvail().y - 300.0f - gap);
      ImGui::BeginChild("dash_ctrl", ImVec2(0, ctrl_h), false);
      draw(ctrl, model, theme);
      ImGui::EndChild();
      spaced(tpak, model, theme, gap);
      spaced(identity, model, theme, gap);
      g_save_fill_h = true;
      spaced(save, model, theme, gap);
      g_save_fill_h = false;
      ImGui::EndChild();
    }
    return;
  }
  if (game != nullptr) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // A height of 0 takes all that remains, which gives the game panel the room to fill.
    ImGui::BeginChild("dash_l", ImVec2(kDashboardLeftWidth, 0), false);
    g_game_fill_h = true;
    draw(game, model, theme);
    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (ctrl == nullptr) return;
    ImGui::SameLine(0, gap);
  }
  ImGui::BeginChild("dash_r", ImVec2(0, 0), false);
  draw(ctrl, model, theme);
  spaced(tpak, model, theme, gap);
  spaced(identity, model, theme, gap);
  ImGui::EndChild();
}

bool settings_two_columns(float available_width, const LauncherTheme& theme) {
  const float gap = theme.space_m;
  // Measured in the current language and font, so the answer can change with either. It needs a
  // current ImGui font.
  const float label = ImGui::CalcTextSize(launcher_i18n_text("Affine background smoothing")).x;
  // Each half must hold the label, a widget and three gaps. With a gap of 12 and a label of 200
  // that is 386: a width of 900 gives halves of 444 and two columns, 780 gives 384 and one.
  return (available_width - gap) * 0.5f >= label + kSettingsLabelWidgetWidth + 3 * gap;
}

namespace {

// True when the video panel may have more rows than the fixed height is meant for. A list of names
// counts only when it is present and not empty.
bool optional_display_rows(const LauncherModel* m) {
  return m->window_size_offered || launcher_model_renderer_offered(m) != 0 || m->supersampling_offered ||
         m->display_option_a_offered || m->texture_filter_offered || m->screen_kind_offered ||
         m->scanlines_offered || m->fmv_filter_offered || m->frame_interp_offered ||
         m->display_option_b_offered || m->display_option_c_offered || m->rewind_offered ||
         (m->aspect_names != nullptr && m->aspect_count > 0) || m->aspect_mask != 0 || m->shader_offered ||
         m->sharp_filter_offered || m->affine_filter_offered || m->frame_blend_offered || m->vsync_offered ||
         m->run_ahead_offered || (m->layout_names != nullptr && m->layout_count > 0) ||
         m->integer_scale_offered || m->hdpack_offered;
}

bool optional_audio_rows(const LauncherModel* m) {
  return m->audio_option_offered || (m->language_names != nullptr && m->language_count > 0) ||
         (m->audio_device_names != nullptr && m->audio_device_count > 0);
}

// A settings column: fixed height, or as high as its content.
void begin_column(const char* id, float width, bool fixed) {
  // The two kinds of child end differently, so end_column must get the same value of fixed.
  if (fixed) ImGui::BeginChild(id, ImVec2(width, kVideoAudioFixedHeight), false);
  else vui::begin_card(id, width, false);
}
void end_column(bool fixed) {
  if (fixed) ImGui::EndChild();
  else vui::end_card();
}

// Decides where draw_settings puts the hotkeys: in the side stack for this profile, else below
// both columns.
bool is_psx(const LauncherModel* m) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, "psx") == 0;
}

}  // namespace

void draw_settings(LauncherModel* model, const LauncherTheme& theme) {
  const float gap = theme.space_m;
  if (g_snes_settings) {
    ImGui::TextDisabled("%s", launcher_i18n_text("Changes are saved when you press Play or close the launcher."));
    ImGui::Spacing();
  }
  const float avail = ImGui::GetContentRegionAvail().x;
  const bool two = settings_two_columns(avail, theme);
  // Stored before any panel is drawn, since panels read it while drawing.
  g_settings_two_col = two;
  const float col = two ? (avail - gap) * 0.5f : avail;
  const char* const* list = model->profile != nullptr ? model->profile->settings_panels : nullptr;
  if (list == nullptr) return;
  const LauncherPanel* video = find_composed(list, "video", model);
  const LauncherPanel* audio = find_composed(list, "audio", model);
  const LauncherPanel* hotkeys = find_composed(list, "hotkeys", model);
  const bool psx = is_psx(model);
  // The page's origin is kept because the side stack is placed by screen position, outside ImGui's
  // normal flow.
  const ImVec2 page = ImGui::GetCursorScreenPos();
  float video_bottom = page.y;
  if (video != nullptr) {
    const bool fixed = two && !optional_display_rows(model);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    begin_column("set_l", col, fixed);
    draw(video, model, theme);
    end_column(fixed);
    ImGui::PopStyleColor();
    // The last item is the column just ended, so this is its bottom edge. It must be read before
    // anything else is submitted.
    video_bottom = ImGui::GetItemRectMax().y;
  }
  float side_x = page.x;
  float below = video_bottom;
  if (audio != nullptr) {
    if (two) {
      if (video != nullptr) ImGui::SameLine(0, gap);
    } else if (video != nullptr) {
      ImGui::Dummy(ImVec2(0, gap));
    }
    const bool fixed = two && !optional_audio_rows(model);
    // Read after the column has been placed: the right column's left edge when there are two, the
    // page's own when there is one.
    side_x = ImGui::GetCursorScreenPos().x;
    begin_column("set_r", col, fixed);
    draw(audio, model, theme);
    end_column(fixed);
    below = ImGui::GetItemRectMax().y;
  }
  bool stacked = false;
  bool hotkeys_drawn = false;
  // Walks the profile's list, so the side panels stack in the profile's order and not the
  // registry's.
  for (const char* const* p = list; *p != nullptr; ++p) {
    const char* id = *p;
    if (id[0] == '\0' || std::strcmp(id, "video") == 0 || std::strcmp(id, "audio") == 0) continue;
    const bool hk = std::strcmp(id, "hotkeys") == 0;
    if (hk && !psx) continue;
    const LauncherPanel* panel = find_composed(list, id, model);
    // Only side-column panels stack here. The hotkeys row is registered as full width, so it needs
    // the exception.
    if (panel == nullptr || (panel->zone != 1 && !hk)) continue;
    if (hk) hotkeys_drawn = true;
    if (audio == nullptr) {
      draw(panel, model, theme);
      continue;
    }
    char name[kChildNameMax + 1];
    std::snprintf(name, sizeof name, "set_r_%s", id);
    // Left to itself, the cursor would go back to the page's left margin. With the audio column
    // ending at 300 and a gap of 12, the first card starts at 312; if it ends at 412, the next
    // starts at 424.
    ImGui::SetCursorScreenPos(ImVec2(side_x, below + gap));
    vui::begin_card(name, col, false);
    draw(panel, model, theme);
    vui::end_card();
    below = ImGui::GetItemRectMax().y;
    stacked = true;
  }
  // Continues under the taller column. With the video ending at 600 and the stack at 412, a gap of
  // 12 resumes at 612, so what follows cannot overlap the video.
  if (stacked) ImGui::SetCursorScreenPos(ImVec2(page.x, std::max(video_bottom, below) + gap));
  if (hotkeys != nullptr && !hotkeys_drawn) draw(hotkeys, model, theme);
}
