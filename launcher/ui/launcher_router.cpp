// One launcher frame: backdrop, the full-window "##launcher" window, header, the body of the
// current view, the footer and the confirm modals.
#include <algorithm>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Room that draw_ui keeps free under the body.
constexpr float kFooterHeight = 92;
constexpr float kGradientSplit = 0.42f;
constexpr float kTopBandHeight = 90;
constexpr float kScanlinePitch = 3;

// The colour arrives as a copy, so scaling its alpha leaves the theme unchanged.
ImU32 colour(ImVec4 c, float alpha_factor = 1.0f) {
  c.w *= alpha_factor;
  return ImGui::ColorConvertFloat4ToU32(c);
}

void draw_backdrop(const LauncherTheme& th) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 a = vp->Pos;
  const ImVec2 b(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y);
  const float split = a.y + vp->Size.y * kGradientSplit;
  ImDrawList* bg = ImGui::GetBackgroundDrawList();
  // Corner colours run clockwise from the top left, so each rectangle fades vertically. In a
  // viewport 1000 high the first goes from bg to bg_low at 420, and the second returns to bg at
  // the bottom.
  const ImU32 top = colour(th.bg), low = colour(th.bg_low);
  bg->AddRectFilledMultiColor(a, ImVec2(b.x, split), top, top, low, low);
  bg->AddRectFilledMultiColor(ImVec2(a.x, split), b, low, low, top, top);
  bg->AddRectFilledMultiColor(a, ImVec2(b.x, a.y + kTopBandHeight), colour(th.accent, 0.1f),
                              colour(th.accent, 0.1f), colour(th.accent, 0.0f), colour(th.accent, 0.0f));
  if (th.scanlines == 0) return;
  // The foreground list is drawn over all windows, so the lines cover the whole interface, unlike
  // the gradient behind it. One line of height 1 falls on every third unit.
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const ImU32 line = colour(th.shadow);
  for (float y = a.y; y < b.y; y += kScanlinePitch) fg->AddRectFilled(ImVec2(a.x, y), ImVec2(b.x, y + 1), line);
}

void draw_credits(LauncherModel* model, const LauncherTheme& th) {
  vui::begin_card("credits_page", 0, true);
  eyebrow_tracked(launcher_i18n_text("CREDITS"));
  ImGui::PushStyleColor(ImGuiCol_Text, th.text);
  // The credits text is read from this field; null or empty shows the notice below instead.
  const char* credits = model->assist_table;
  ImGui::TextWrapped("%s", credits != nullptr && credits[0] != '\0'
                               ? launcher_i18n_text(credits)
                               : launcher_i18n_text("Credits have not been supplied for this title."));
  ImGui::PopStyleColor();
  vui::end_card();
}

void draw_body(LauncherModel* model, const LauncherTheme& th, int width) {
  switch (model->view) {
    case 0: draw_dashboard(model, th, width); break;
    case 1: draw_settings(model, th); break;
    case 2: {
      // Only this page looks up its panel here. Without a profile, a list or an available panel
      // the body stays empty, and so it does for an unknown view number.
      const char* const* list = model->profile != nullptr ? model->profile->controller_panels : nullptr;
      const LauncherPanel* panel = list != nullptr ? find_composed(list, "controller_config", model) : nullptr;
      if (panel != nullptr && panel->draw != nullptr) panel->draw(model, &th);
      break;
    }
    case 3: draw_netplay(model, th); break;
    case 4: draw_patch_and_mods(model, th); break;
    case 5: draw_assist_tools(model, th); break;
    case 6: draw_credits(model, th); break;
    case 7: draw_lobby(model, th); break;
    case 8: draw_netplay_mode_page(model, th); break;
    case 9: draw_netplay_sign_in(model, th); break;
    default: break;
  }
}

}  // namespace

void draw_ui(LauncherModel* model, const LauncherTheme& theme, int width) {
  draw_backdrop(theme);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // The backdrop lies in the background list under every window, so this one must be transparent
  // to let it show.
  ImGui::SetNextWindowBgAlpha(0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoSavedSettings;
  ImGui::Begin("##launcher", nullptr, flags);
  if (model->netplay_enabled) draw_netplay_lobby_switch(model, theme);
  draw_header(model, theme);
  // With 700 left the body gets 608. In a very low window it keeps 80, and the footer then starts
  // beyond the space reserved for it.
  const float body_h = std::max(80.0f, ImGui::GetContentRegionAvail().y - kFooterHeight);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("body", ImVec2(0, body_h), false);
  // BeginChild has already used the colour, so it is popped at once and child windows inside the
  // body get the theme's own background.
  ImGui::PopStyleColor();
  draw_body(model, theme, width);
  ImGui::EndChild();
  draw_footer(model, theme);
  draw_setup_wizard_modal(model, theme);
  // Drawn before End, so that the modals' popup ids are formed inside this window on every frame.
  draw_confirm_modals(model, theme);
  ImGui::End();
}
