// Memory-card slots of the "save" panel for profiles whose save medium is a memory card: per
// slot an icon, "Enabled", the card's name, the used blocks as a count and a strip of 15 squares,
// and Browse / New.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_device_options.h"
#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/files/launcher_files_views.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_panels.h"
#include "launcher/ui/launcher_textures.h"
#include "launcher/ui/picks/launcher_pick.h"

namespace {

constexpr int kBlocks = 15;
constexpr float kCardWidth = 300;
constexpr float kFillMinHeight = 180;
// The icon keeps the card art's 37 : 41 shape.
constexpr float kIconH = 108, kIconW = 97.4634f;
// The same shape at the least height: 92 * 37 / 41 is about 83.02. The two ratios below are 37 /
// 41 and 41 / 37.
constexpr float kIconMinH = 92, kIconMinW = 83.0244f, kIconMaxH = 200;
constexpr float kIconWidthPerHeight = 0.902439f, kIconHeightPerWidth = 1.10811f;
constexpr float kIconTextGap = 14;
// The strip's slack of 56 is its 14 gaps of 4 between 15 squares; a change to the gap or the block
// count has to change it too.
constexpr float kBlockMax = 18, kBlockGap = 4, kBlockRound = 3, kStripSlack = 56;
constexpr float kDisabledAlpha = 0.4f;
constexpr float kButtonH = 32;

const char* T(const char* s) { return launcher_i18n_text(s); }
ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

// Cuts after the last separator of either kind, so "C:\cards/a.mcd" gives "a.mcd". A path ending
// in a separator gives an empty name, which draw_memcard_slot checks for.
const char* name_part(const char* path) {
  const char* cut = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  if (back != nullptr && (cut == nullptr || back > cut)) cut = back;
  return cut != nullptr ? cut + 1 : path;
}

// Counts bits 0 to 14 and ignores higher ones: a mask of 11, binary 1011, gives 3.
int count_used(int mask) {
  int used = 0;
  for (int i = 0; i < kBlocks; ++i) used += (mask >> i) & 1;
  return used;
}

void draw_strip(const LauncherTheme& th, int mask) {
  // Squares shrink to fit but do not grow past 18: an available width of 326 gives exactly 18, and
  // 206 gives 10.
  const float b = std::min(kBlockMax, (ImGui::GetContentRegionAvail().x - kStripSlack) / kBlocks);
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float alpha = ImGui::GetStyle().Alpha;
  // Colours sent straight to the draw list do not take on the style's alpha, so it is multiplied
  // in here; without this a disabled slot's strip would stay at full strength.
  const auto faded = [alpha](ImVec4 c) {
    c.w *= alpha;
    return u32(c);
  };
  for (int i = 0; i < kBlocks; ++i) {
    const ImVec2 a(p.x + i * (b + kBlockGap), p.y), z(a.x + b, a.y + b);
    dl->AddRectFilled(a, z, faded(((mask >> i) & 1) != 0 ? th.accent : th.control), kBlockRound);
    dl->AddRect(a, z, faded(th.border), kBlockRound, 0, 1);
  }
  ImGui::Dummy(ImVec2(kBlocks * b + kStripSlack, b));
}

// Both pickers below take three entries by a literal 3, so a new pattern needs those two places
// changed as well.
const char* const kCardPatterns[] = {"*.mcd", "*.mcr", "*.mc"};

void draw_buttons(LauncherModel* m, const LauncherTheme& th, int slot) {
  const float w = (ImGui::GetContentRegionAvail().x - th.space_s) / 2;
  if (ImGui::Button(T("Browse"), ImVec2(w, kButtonH))) {
    ui_pick_file(m, "Select memory card image", {kCardPatterns, kCardPatterns + 3}, "PS1 memory card (.mcd .mcr .mc)",
                 [m, slot](const char* path) {
                   if (path != nullptr) launcher_model_set_memcard_path(m, slot, path);
                 });
  }
  ImGui::SameLine(0, th.space_s);
  if (ImGui::Button(T("New"), ImVec2(w, kButtonH))) {
    PickRequest request;
    request.kind = kPickSaveFile;
    request.title = "Create new memory card";
    request.patterns.assign(kCardPatterns, kCardPatterns + 3);
    request.filter_label = "PS1 memory card (.mcd)";
    request.on_done = [m, slot](const char* path) {
      if (path != nullptr) launcher_model_new_memcard(m, slot, path);
    };
    ui_pick(m, std::move(request));
  }
}

}  // namespace

void draw_memcard_slot(LauncherModel* model, const LauncherTheme& theme, int slot) {
  // Both slots use the same button labels; the slot number in the ID stack keeps their widgets
  // apart.
  ImGui::PushID(slot);
  const int mask = launcher_model_memcard_blocks_used(model, slot);
  const bool enabled = model->settings.memcard_enabled[slot] != 0;
  float icon_h = kIconH, icon_w = kIconW;
  if (g_save_fill_h) {
    // In fill mode the icon takes half the width, or less when the height left after 110 for the
    // rest is smaller. With 280 by 400 available the height is about 155 and the width 140.
    icon_h = std::min(ImGui::GetContentRegionAvail().x * 0.5f * kIconHeightPerWidth,
                      ImGui::GetContentRegionAvail().y - 110);
    if (icon_h < kIconMinH) {
      icon_h = kIconMinH;
      icon_w = kIconMinW;
    } else {
      icon_h = std::min(icon_h, kIconMaxH);
      icon_w = kIconWidthPerHeight * icon_h;
    }
  }
  const ImVec2 top = ImGui::GetCursorPos();
  if (g_memcard.id != 0 && g_memcard.width > 0 && g_memcard.height > 0) {
    // A loaded picture sets the width by its own proportions, replacing the one worked out above.
    icon_w = icon_h / g_memcard.height * g_memcard.width;
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_memcard.id)), ImVec2(icon_w, icon_h));
  } else {
    ImGui::Dummy(ImVec2(icon_w, icon_h));
  }
  const float x = top.x + icon_w + kIconTextGap;
  ImGui::SetCursorPos(ImVec2(x, top.y));
  bool checked = enabled;
  // The checkbox changes only the local copy and the model is changed by the toggle, so the
  // colours and fading of this frame still use the state read before the click.
  if (ImGui::Checkbox(T("Enabled"), &checked)) launcher_model_toggle_memcard(model, slot);
  ImGui::SetCursorPos(ImVec2(x, top.y + ImGui::GetFrameHeight() + 10));
  char name[40];
  const char* path = model->settings.memcard_path[slot];
  if (path[0] != '\0' && name_part(path)[0] != '\0')
    std::snprintf(name, sizeof name, "%s", name_part(path));
  else
    std::snprintf(name, sizeof name, "%s %d", T("Memory Card"), slot + 1);
  ImGui::PushStyleColor(ImGuiCol_Text, enabled ? theme.accent : theme.text_dim);
  ImGui::TextUnformatted(name);
  ImGui::PopStyleColor();
  ImGui::SetCursorPosX(x);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 6);
  ImGui::PushStyleColor(ImGuiCol_Text, theme.text_dim);
  ImGui::Text("%d / 15", count_used(mask));
  ImGui::PopStyleColor();
  // Back to the left edge below the icon, measured from the saved corner, so the height of the
  // text column beside it does not matter.
  ImGui::SetCursorPos(ImVec2(top.x, top.y + icon_h + kIconTextGap));
  // Multiplying keeps any fade already in force. The name and checkbox are outside it, so a
  // disabled slot can still be read and switched on clearly.
  ImGui::PushStyleVar(ImGuiStyleVar_Alpha, ImGui::GetStyle().Alpha * (enabled ? 1.0f : kDisabledAlpha));
  draw_strip(theme, mask);
  // In fill mode the spare height goes here and pushes the buttons to the bottom; the 32 is their
  // height, kButtonH.
  ImGui::Dummy(ImVec2(0, g_save_fill_h ? std::max(16.0f, ImGui::GetContentRegionAvail().y - 32) : 16));
  draw_buttons(model, theme, slot);
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void draw_memcard_slots(LauncherModel* model, const LauncherTheme& theme) {
  const float s = theme.space_s;
  const float avail_w = ImGui::GetContentRegionAvail().x;
  // Only a profile that says exactly 1 gives one slot; no profile or another value gives two.
  const bool two = !(model->profile != nullptr && model->profile->memcard_slots == 1);
  // Counts how many cards fit with a gap between them: with a gap of 8, a width of 608 gives 616 /
  // 308 = 2, while 607 falls just short and stacks them.
  const bool side_by_side = two && static_cast<int>((s + avail_w) / (s + kCardWidth)) >= 2;
  const float card_w = side_by_side ? kCardWidth : std::min(avail_w, kCardWidth);
  // Filling is given up when 180 or less is left. This must be settled before the loop, since
  // draw_memcard_slot reads the same flag for its icon and spacing.
  if (g_save_fill_h) g_save_fill_h = ImGui::GetContentRegionAvail().y > kFillMinHeight;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  for (int slot = 0; slot < (two ? 2 : 1); ++slot) {
    if (slot == 1) {
      if (side_by_side)
        ImGui::SameLine(0, s);
      else
        ImGui::Dummy(ImVec2(0, s));
    }
    char outer[8], inner[8];
    std::snprintf(outer, sizeof outer, "mcc%d", slot);
    std::snprintf(inner, sizeof inner, "mcp%d", slot);
    if (g_save_fill_h) {
      ImGui::BeginChild(outer, ImVec2(card_w, ImGui::GetContentRegionAvail().y), false);
      ImGui::BeginChild(inner, ImVec2(0, 0), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
      draw_memcard_slot(model, theme, slot);
      ImGui::EndChild();
      ImGui::EndChild();
    } else {
      vui::begin_card(outer, card_w, false);
      vui::begin_card(inner, 0, true);
      draw_memcard_slot(model, theme, slot);
      vui::end_card();
      vui::end_card();
    }
  }
  ImGui::PopStyleColor();
  // The flag serves one draw; filling has to be asked for again before the next.
  g_save_fill_h = false;
}
