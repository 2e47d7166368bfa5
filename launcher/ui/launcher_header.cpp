// The header: brand mark, title and subtitle on the left, the view's buttons on the right.
#include <algorithm>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_settings_ops.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

constexpr float kTitleScale = 1.55f;
constexpr float kButtonW = 110, kButtonH = 34, kButtonGap = 6, kButtonTop = 6;
constexpr float kOwnMarkH = 32, kOwnMarkMaxW = 130;
constexpr float kDefaultMarkW = 44, kDefaultMarkH = 33;
constexpr float kMarkGap = 12;
constexpr float kWordmarkW = 240, kWordmarkH = 20, kWordmarkGap = 2;
// The accent divider under the header: 8 px below it, 2 px high, 12 px before the body; its
// alpha fades from 0.9 on the left to 0.15 on the right, and a soft glow of three rounded layers
// (2, 4 and 6 px larger, the widest the faintest) lies over its left half.
constexpr float kDividerGap = 8, kDividerH = 2, kDividerAfter = 12;
constexpr float kDividerAlphaLeft = 0.9f, kDividerAlphaRight = 0.15f;
constexpr int kGlowLayers = 3;
constexpr float kGlowAlphaStep = 0.05f / 3;

// The colour arrives by value, so scaling its alpha leaves the theme untouched.
ImU32 faded(ImVec4 c, float alpha_factor) {
  c.w *= alpha_factor;
  return ImGui::ColorConvertFloat4ToU32(c);
}

// Draws the divider at window-relative height y and leaves the cursor where the body starts.
void draw_divider(const LauncherTheme& th, float y) {
  const ImVec2 origin = ImGui::GetWindowPos();
  // The content region is relative to the window while the draw list takes screen coordinates,
  // hence the added window position.
  const float left = origin.x + ImGui::GetWindowContentRegionMin().x;
  const float right = origin.x + ImGui::GetWindowContentRegionMax().x;
  const float top = origin.y + y, bottom = top + kDividerH, middle = (left + right) * 0.5f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Layers go from widest to narrowest: 6 px at alpha 0.017, 4 px at 0.033, 2 px at 0.05. They
  // overlap in the middle and add up to just under 0.1 for an opaque accent. The 4 in the alpha
  // formula is kGlowLayers + 1, so it has to change along with the layer count.
  for (int i = kGlowLayers; i >= 1; --i) {
    const float grow = 2.0f * i;
    dl->AddRectFilled(ImVec2(left - grow, top - grow), ImVec2(middle + grow, bottom + grow),
                      faded(th.accent_text, (4 - i) * kGlowAlphaStep), grow);
  }
  const ImU32 l = faded(th.accent_text, kDividerAlphaLeft), r = faded(th.accent_text, kDividerAlphaRight);
  dl->AddRectFilledMultiColor(ImVec2(left, top), ImVec2(right, bottom), l, r, r, l);
  ImGui::SetCursorPos(ImVec2(ImGui::GetStyle().WindowPadding.x, y + kDividerH + kDividerAfter));
}

// Leaves the cursor to the right of the mark at its original height, ready for the title. Without
// a brand texture it doesn't move the cursor, and the title starts at the left edge.
void draw_brand(const LauncherModel* model) {
  if (g_brand.id == 0) return;
  const bool own = model->profile != nullptr && model->profile->brand_image != nullptr &&
                   model->profile->brand_image[0] != '\0';
  float w = kDefaultMarkW, h = kDefaultMarkH;
  // The height test guards the division below. A 200x50 image becomes 128x32, while a 300x50 one
  // would be 192 wide and is capped at 130.
  if (own && g_brand.height > 0) {
    h = kOwnMarkH;
    w = std::min(kOwnMarkMaxW, g_brand.width * kOwnMarkH / g_brand.height);
  }
  const float line = ImGui::GetTextLineHeight();
  // Height of the title block beside the mark: the enlarged title, one spacing and a normal line.
  // With a 16 px line and 4 px spacing this is 44.8, so a 32 px mark moves down by 6.4. A mark
  // taller than the block stays at the top.
  const float block = line * kTitleScale + ImGui::GetStyle().ItemSpacing.y + line;
  const ImVec2 p = ImGui::GetCursorPos();
  ImGui::SetCursorPos(ImVec2(p.x, p.y + std::max(0.0f, (block - h) * 0.5f)));
  image_fit(g_brand, w, h);
  ImGui::SameLine(0, kMarkGap);
  // SameLine returns to the mark's centred height, so the top is restored here.
  ImGui::SetCursorPosY(p.y);
}

// The label is kept untranslated and looked up when the button is drawn; view is where a click
// leads.
struct HeaderButton {
  const char* label;
  int view;
};

void draw_right(LauncherModel* model, const LauncherTheme& th, float top) {
  const float right = ImGui::GetWindowContentRegionMax().x;
  // Four is the most that view 0 can add: Settings and the three optional buttons. Another button
  // needs a larger array.
  HeaderButton buttons[4];
  int n = 0;
  const int view = model->view;
  if (view == 7) {
    const char* text = launcher_i18n_text("LOBBY");
    const ImVec2 ts = ImGui::CalcTextSize(text);
    ImGui::SetCursorPos(ImVec2(right - ts.x, top + kButtonTop + (kButtonH - ts.y) * 0.5f));
    ImGui::TextColored(th.accent_text, "%s", text);
    return;
  }
  const bool netplay_page = model->netplay_enabled && (view == 3 || view == 8);
  if (view == 0) {
    buttons[n++] = {"Settings", 1};
    if (model->mods != nullptr) buttons[n++] = {"Mods", 4};
    if (model->assist_offered) buttons[n++] = {"Assist Tools", 5};
    if (model->assist_table != nullptr && model->assist_table[0] != '\0') buttons[n++] = {"Credits", 6};
  } else {
    // Views 3 and 9 go back to view 8, the others to view 0.
    buttons[n++] = {"< Back", view == 3 || view == 9 ? 8 : 0};
  }
  // Full row width, used to align it right: three buttons take 330 + 12 = 342 px.
  const float row = n * kButtonW + (n - 1) * kButtonGap;
  ImGui::SetCursorPos(ImVec2(right - row, top + kButtonTop));
  if (netplay_page) {
    // The player-name button sits to the left of "< Back".
    draw_netplay_player_button(model, th);
    ImGui::SameLine();
    // The absolute position keeps "< Back" at the right edge whatever width the player button
    // took.
    ImGui::SetCursorPos(ImVec2(right - row, top + kButtonTop));
  }
  for (int i = 0; i < n; ++i) {
    if (i > 0) ImGui::SameLine(0, kButtonGap);
    if (ImGui::Button(launcher_i18n_text(buttons[i].label), ImVec2(kButtonW, kButtonH)))
      launcher_model_set_view(model, buttons[i].view);
  }
}

}  // namespace

void draw_header(LauncherModel* model, const LauncherTheme& th) {
  const float top = ImGui::GetCursorPosY();
  draw_brand(model);
  // The group keeps the second line aligned under the title instead of returning to the window's
  // left edge below the mark.
  ImGui::BeginGroup();
  ImGui::SetWindowFontScale(kTitleScale);
  ImGui::TextUnformatted(model->title != nullptr ? model->title : "");
  // The scale belongs to the window, so without this reset everything drawn after the title would
  // be enlarged too.
  ImGui::SetWindowFontScale(1.0f);
  if (g_wordmark.id != 0) {
    ImGui::Dummy(ImVec2(0, kWordmarkGap));
    image_fit(g_wordmark, kWordmarkW, kWordmarkH);
  } else if (model->system_name != nullptr && model->system_name[0] != '\0') {
    ImGui::TextColored(th.text_dim, "%s", launcher_i18n_text(model->system_name));
  }
  ImGui::EndGroup();
  // Taken before draw_right, which moves the cursor back up to the top; the taller side then sets
  // the divider's height.
  const float bottom = ImGui::GetCursorPosY();
  draw_right(model, th, top);
  // Both cursors stand one item spacing below what they drew.
  const float header_bottom = std::max(bottom, ImGui::GetCursorPosY()) - ImGui::GetStyle().ItemSpacing.y;
  draw_divider(th, header_bottom + kDividerGap);
}
