// The dashboard's controller panel: one card per visible player with its title, the console's
// controller picture, optional pad-mode buttons, the input-source combo, "Configure" (opens the
// controller page for that player) and the assignment status.
#include <algorithm>
#include <cstdio>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/launcher_widgets.h"
#include "launcher/ui/netplay/np_logic.h"

namespace {

using namespace controller_cards;

// Lays the player cards out in a grid and fills them from the model on every frame. The panel
// function clamps the player count, asks player_card_grid for column count and width, and wraps
// each player's card in a transparent outer one. Inside, the picture, mode buttons and status all
// derive from that player's stored source and mode, so a change made by one control shows in the
// others. Parts of the bottom row are placed by hand, so the order of its cursor calls matters.
constexpr float kMinCardW = 300;
constexpr float kPictureW = 120, kPictureH = 78;
constexpr float kRowGap = 6, kComboGap = 4;
constexpr float kModeButtonH = 28, kModeGap = 4;
constexpr int kMaxModes = 8;
constexpr int kDigitalMode = 2, kAnalogMode = 1;
constexpr float kConfigureH = 32;
constexpr float kDotRadius = 5, kDotOutline = 1.5f, kDotSpacerW = 10, kDotTextGap = 8;
constexpr size_t kTitleBytes = 40;

// Used when the profile brings no modes of its own. The IDs are what gets stored in pad_mode, and
// picture compares against the D-Pad one.
const LauncherPadMode kBuiltinModes[] = {{kAnalogMode, 0, "Analog", 0}, {kDigitalMode, 0, "D-Pad", 0}};

// A profile without an alternate image uses the common picture. Otherwise the digital one appears
// for D-Pad mode, and also for a keyboard when the profile has no modes, the same case in which
// draw_mode_buttons blocks Analog.
const LauncherTexture& picture(const LauncherModel* m, int player) {
  const LauncherSystemProfile* p = m->profile;
  if (p == nullptr || p->pad_image_alt == nullptr || p->pad_image_alt[0] == '\0') return g_pad;
  const bool no_modes = p->pad_modes == nullptr || p->pad_mode_count <= 0;
  const bool digital = (m->settings.pad_source[player] == kSourceKeyboard && no_modes) ||
                       m->settings.pad_mode[player] == kDigitalMode;
  return digital ? g_pad_digital : g_pad_analog;
}

void draw_picture(const LauncherModel* m, int player, float width) {
  const LauncherTexture& tex = picture(m, player);
  float w = kPictureW, h = kPictureH;
  // The size test also keeps the scale below from dividing by zero.
  const bool present = tex.id != 0 && tex.width > 0 && tex.height > 0;
  if (present) {
    // The smaller ratio fits the whole picture in 120 by 78 with its proportions kept: 240 by 100
    // becomes 120 by 50. Small textures are enlarged in the same way.
    const float scale = std::min(kPictureW / tex.width, kPictureH / tex.height);
    w = tex.width * scale;
    h = tex.height * scale;
  }
  const float avail = std::min(width, ImGui::GetContentRegionAvail().x);
  if (avail > w) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - w) * 0.5f);
  if (present)
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.id)), ImVec2(w, h));
  else
    ImGui::Dummy(ImVec2(w, h));  // a missing picture keeps its place
  ImGui::Dummy(ImVec2(0, kRowGap));
}

// Shows the profile's modes, at most kMaxModes of them, or else the built-in pair. The buttons
// share the row equally: 300 wide with two modes gives 148 each.
void draw_mode_buttons(LauncherModel* m, const LauncherTheme& theme, int player) {
  const LauncherSystemProfile* p = m->profile;
  const bool own = p != nullptr && p->pad_modes != nullptr && p->pad_mode_count > 0;
  const LauncherPadMode* modes = own ? p->pad_modes : kBuiltinModes;
  const int count = own ? std::min(p->pad_mode_count, kMaxModes) : 2;
  const float w = (ImGui::GetContentRegionAvail().x - (count - 1) * kModeGap) / count;
  for (int i = 0; i < count; ++i) {
    if (i > 0) ImGui::SameLine(0, kModeGap);
    ImGui::PushID(i);
    const bool current = m->settings.pad_mode[player] == modes[i].id;
    // Applies to the built-in pair alone; a profile's own modes stay selectable with a keyboard.
    // The value is fixed before the button, so BeginDisabled and EndDisabled stay paired even if
    // the click changes the settings.
    const bool blocked = !own && m->settings.pad_source[player] == kSourceKeyboard && modes[i].id == kAnalogMode;
    const ImVec4 normal = blocked ? theme.control : (current ? theme.accent : theme.control);
    ImGui::PushStyleColor(ImGuiCol_Button, normal);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, current ? theme.accent : theme.control_hover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, theme.accent);
    ImGui::PushStyleColor(ImGuiCol_Text, blocked ? theme.text_dim : (current ? theme.on_accent : theme.text));
    if (blocked) ImGui::BeginDisabled();
    if (ImGui::Button(T(modes[i].label != nullptr ? modes[i].label : ""), ImVec2(w, kModeButtonH)))
      launcher_model_set_pad_mode(m, player, modes[i].id);
    if (blocked) ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopID();
  }
  ImGui::Dummy(ImVec2(0, kRowGap));
}

// The start position is in window coordinates, as SetCursorPos expects, while the dot is drawn in
// screen coordinates; hence the position is read back after the move. The state follows the stored
// source, so a keyboard counts as assigned too.
void draw_status(const LauncherModel* m, const LauncherTheme& theme, int player, float start_x, float row_y) {
  const bool assigned = m->settings.pad_source[player] != kSourceNone;
  const ImVec4 colour = assigned ? theme.good : theme.text_dim;
  const float line = ImGui::GetTextLineHeight();
  ImGui::SetCursorPos(ImVec2(start_x, row_y + (kConfigureH - line) * 0.5f));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ImVec2 centre(at.x + kDotRadius, at.y + line * 0.5f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (assigned)
    draw->AddCircleFilled(centre, kDotRadius, ImGui::GetColorU32(colour));
  else
    draw->AddCircle(centre, kDotRadius, ImGui::GetColorU32(colour), 0, kDotOutline);
  ImGui::Dummy(ImVec2(kDotSpacerW, line));
  // Placed, not SameLine: the line would lend the word the Configure button's frame padding and
  // sink it below the dot.
  ImGui::SetCursorScreenPos(ImVec2(at.x + kDotSpacerW + kDotTextGap, at.y));
  ImGui::TextColored(colour, "%s", T(assigned ? "connected" : "not assigned"));
}

}  // namespace

// Counts how many cards of the minimum width fit, then stretches those in use over the row. With
// 1000 available, a gap of 12 and 4 players, 3 fit at about 325 each. With 250 none fit, so one
// column takes the full width. Columns is at least 1, so callers can divide by it.
PlayerCardGrid player_card_grid(float available_width, float gap, int players) {
  PlayerCardGrid g;
  const int n = std::max(1, players);
  const int e = static_cast<int>((gap + available_width) / (kMinCardW + gap));
  const int used = std::min(e, n);
  g.width = e > 0 ? (available_width - (used - 1) * gap) / used : available_width;
  if (g.width < 1) g.width = available_width;
  g.columns = std::clamp(e, 1, n);
  return g;
}

void draw_player_panel(LauncherModel* m, const LauncherTheme& theme, int player, float width) {
  char title[kTitleBytes];
  // In netplay the first card stands for the local user, so it shows that user's seat number
  // instead of 1.
  if (player == 0 && m->netplay_enabled)
    std::snprintf(title, sizeof title, "%s %d / %s", T("PLAYER"), netplay_local_seat_number(m), T("NETPLAY"));
  else
    std::snprintf(title, sizeof title, "%s %d", T("PLAYER"), player + 1);
  char id[16];
  std::snprintf(id, sizeof id, "player%d", player);
  vui::begin_card(id, width, true);
  // Keeps the source combo and the Configure button, whose labels repeat on each card, apart.
  ImGui::PushID(player);
  eyebrow_tracked(title);
  draw_picture(m, player, ImGui::GetContentRegionAvail().x);
  if (m->player_sources_offered && m->pad_modes_offered) draw_mode_buttons(m, theme, player);

  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  if (ImGui::BeginCombo("##src", T(launcher_model_player_src_label(m, player)))) {
    draw_source_selectables(m, player);
    ImGui::EndCombo();
  }
  ImGui::Dummy(ImVec2(0, kComboGap));
  const float s = theme.space_s;
  const float half = (ImGui::GetContentRegionAvail().x - s) / 2;
  // Saved before the button moves the cursor; the status and the step below the row are both
  // measured from here.
  const ImVec2 row = ImGui::GetCursorPos();
  if (ImGui::Button(T("Configure"), ImVec2(half, kConfigureH))) launcher_model_open_config(m, player);
  ImGui::SameLine(0, s);
  // The status sits centred in the other half.
  const char* word = T(m->settings.pad_source[player] != kSourceNone ? "connected" : "not assigned");
  const float status_w = kDotSpacerW + kDotTextGap + ImGui::CalcTextSize(word).x;
  // With a half of 150 and a status 88 wide, the offset is 31. The lower limit of 0 stops a long
  // translation from sliding left over the button.
  draw_status(m, theme, player, row.x + half + s + std::max(0.0f, (half - status_w) * 0.5f), row.y);
  // The status text ends higher than the button does, so the cursor is pushed below the button;
  // otherwise the next item would overlap it.
  ImGui::SetCursorPosY(std::max(ImGui::GetCursorPosY(), row.y + kConfigureH + ImGui::GetStyle().ItemSpacing.y));
  if (player < launcher_model_pak_ports(m)) {
    ImGui::Dummy(ImVec2(0, kRowGap));
    pak_kind_picker(m, player, ImGui::GetContentRegionAvail().x);
  }
  ImGui::PopID();
  vui::end_card();
}

// Draws nothing when the host offers its own controller option.
void panel_controller_draw(LauncherModel* m, const LauncherTheme* theme) {
  if (m == nullptr || theme == nullptr || m->controller_option_offered) return;
  const int n = std::clamp(launcher_model_visible_player_count(m), 1, VANTRO_LAUNCHER_PLAYERS);
  const int shown = n < 2 ? 1 : n;
  const float gap = theme->space_m;
  const PlayerCardGrid grid = player_card_grid(ImGui::GetContentRegionAvail().x, gap, n);
  for (int i = 0; i < shown; ++i) {
    if (i > 0) {
      // With 3 columns, players 1 and 2 continue the first row and player 3 starts a new one.
      if (i % grid.columns != 0)
        ImGui::SameLine(0, gap);
      else
        ImGui::Dummy(ImVec2(0, gap));
    }
    char id[16];
    std::snprintf(id, sizeof id, "pc%d", i);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    vui::begin_card(id, grid.width, false);
    // Popped before the inner card begins, so the transparent background applies to the outer one
    // alone.
    ImGui::PopStyleColor();
    draw_player_panel(m, *theme, i, grid.width);
    vui::end_card();
  }
}
