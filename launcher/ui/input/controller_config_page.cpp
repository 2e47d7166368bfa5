// The controller page (view 2): one player's input as a stack of cards. With this program's
// profile only the source card and the binding card appear; the others follow host options and
// other consoles' profiles.
#include <cstdio>
#include <imgui.h>

#include "launcher/core/launcher_capture.h"
#include "launcher/core/launcher_device_options.h"
#include "launcher/stores/launcher_binds.h"
#include "launcher/ui/input/controller_cards.h"
#include "launcher/ui/input/controller_views.h"
#include "launcher/ui/mods/mod_table.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"

namespace controller_cards {
namespace {

// Builds the page for one player by testing the model's flags and the profile, and drawing the
// cards that apply from top to bottom. The view clamps the edited player once and passes that
// index to the cards that need it, which use it to address the per-player settings arrays. The
// card frame and the listening button defined here are shared with the other cards. The panel
// function is the pointer-based entry: it checks the theme, and the view checks the model.
constexpr float kSourceComboW = 200;
constexpr float kDeadzoneSliderW = 240;
// The slider offers 0..50 until the stored dead zone already lies above 50.
constexpr int kDeadzoneShortMax = 50, kDeadzoneLongMax = 100;
constexpr size_t kHeadingBytes = 64;

void row_label(const LauncherTheme& theme, const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextColored(theme.text_dim, "%s", T(text));
  ImGui::SameLine(0, theme.space_m);
}

}  // namespace

// Replaces just the resting colour, so hover and press still use the surrounding style. The press
// is saved first because the colour must be popped before returning.
bool listening_button(const char* label, const ImVec2& size, const LauncherTheme& theme) {
  ImGui::PushStyleColor(ImGuiCol_Button, theme.accent);
  const bool pressed = ImGui::Button(label, size);
  ImGui::PopStyleColor();
  return pressed;
}

// Must be matched by end_page_card on every path through a card.
void begin_page_card(const char* id) { vui::begin_card(id, 0, true); }
void end_page_card() { vui::end_card(); }

// The player is 0-based here and in the settings, and shown one higher in the heading.
void draw_source_card(LauncherModel* model, const LauncherTheme& theme, int player) {
  begin_page_card("cfg_src");
  char heading[kHeadingBytes];
  std::snprintf(heading, sizeof heading, "%s %d", T("CONTROLLER - PLAYER"), player + 1);
  ImGui::TextColored(theme.accent_text, "%s", heading);
  ImGui::Spacing();

  row_label(theme, "Input source");
  ImGui::SetNextItemWidth(kSourceComboW);
  if (ImGui::BeginCombo("##csrc", T(launcher_model_player_src_label(model, player)))) {
    draw_source_selectables(model, player);
    ImGui::EndCombo();
  }
  if (profile_is(model, "snes") || profile_is(model, "n64") || profile_is(model, "psx"))
    draw_gamepad_profile_buttons(model, theme, player);

  row_label(theme, "Deadzone");
  int deadzone = model->settings.pad_deadzone[player];
  // Chosen anew each frame from the stored value: 30 gives a range to 50, 60 a range to 100. Once
  // a drag brings 60 down to 50 or less, the range shrinks and higher values are out of reach
  // again.
  const int max = deadzone > kDeadzoneShortMax ? kDeadzoneLongMax : kDeadzoneShortMax;
  ImGui::SetNextItemWidth(kDeadzoneSliderW);
  // AlwaysClamp also limits numbers typed in with Ctrl+click, which ImGui otherwise lets past the
  // range.
  if (ImGui::SliderInt("##dz", &deadzone, 0, max, "%d%%", ImGuiSliderFlags_AlwaysClamp))
    launcher_model_set_deadzone(model, player, deadzone);
  end_page_card();
}

}  // namespace controller_cards

void draw_controller_config_view(LauncherModel* model, const LauncherTheme& theme) {
  using namespace controller_cards;
  if (model == nullptr) return;
  const int player = page_player(model);
  // Runs before the cards so that they can show the name in the same frame. It is tried again on
  // each draw while a chosen pad's name is still empty.
  if (profile_is(model, "psx") && model->settings.pad_source[player] == kSourceController &&
      model->settings.pad_guid[player][0] != '\0' && model->pad_name[player][0] == '\0')
    launcher_binds_hydrate_psx_pad_names(model);

  draw_source_card(model, theme, player);
  // Ports are counted from the first player: with 2 ports, players 0 and 1 get the card.
  if (player < launcher_model_pak_ports(model)) draw_pak_card(model, theme, player);
  if (model->mouse_offered && model->settings.pad_source[player] == kSourceKeyboard) draw_mouse_card(model, theme);
  // The motion card reads slot 0's pad through player_one_pad, so it belongs to the first player's
  // page alone.
  if (player == 0) {
    if (model->gyro_offered) draw_motion_card(model, theme);
    if (mods_camera_feature_active(model)) draw_camera_card(model, theme);
  }
  // Ends the page here, so the zapper and assist cards are skipped along with the bindings.
  if (model->controller_view_flag) return;  // the host hides the bindings
  if (profile_is(model, "psx"))
    draw_psx_binds(model, theme, player);
  else
    draw_generic_binds(model, theme, player);
  if (model->zapper_offered) draw_zapper_card(model, theme);
  if (model->assist_count > 0 && model->assist_table_b != nullptr) draw_assist_binds_card(model, theme);
}

void panel_controller_config_draw(LauncherModel* model, const LauncherTheme* theme) {
  if (theme != nullptr) draw_controller_config_view(model, *theme);
}
