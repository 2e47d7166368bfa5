// Small pieces the netplay views share: the display-size combo, country flags, the mode cards
// and the copyable read-only field.
#include <cctype>
#include <cstdio>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/emoji/vantro_emoji.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr float kViewComboW = 200;
constexpr float kFlagGap = 6;
// Regional indicators run in alphabet order from this code point, so a letter's distance from 'A'
// is all that has to be added.
constexpr uint32_t kRegionalIndicatorA = 0x1F1E6;
constexpr float kCardH = 150, kCardGapBelow = 14, kCardRadius = 10;
constexpr float kCardTitleX = 20, kCardTitleY = 18, kCardTextY = 50, kCardTextRightPad = 48;
constexpr float kReadonlyShade = 0.65f;

ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

}  // namespace

// Nothing is drawn for a missing list or a single entry, since there would be nothing to choose. A
// choice is written straight into the model's settings through the reference.
void np_view_combo(LauncherModel* m) {
  if (m->netplay_list == nullptr || m->netplay_count <= 1) return;
  int& chosen = m->settings.netplay_view;
  // A stored index outside the current list shows as a blank preview and stays as it is until the
  // player picks an entry.
  const char* preview = chosen >= 0 && chosen < m->netplay_count ? m->netplay_list[chosen] : "";
  ImGui::SetNextItemWidth(kViewComboW);
  if (ImGui::BeginCombo(T("Your display##netplay_view"), preview != nullptr ? preview : "")) {
    for (int i = 0; i < m->netplay_count; ++i) {
      // The index as id keeps rows apart when two entries have the same name or a null one, which
      // is drawn as "".
      ImGui::PushID(i);
      if (ImGui::Selectable(m->netplay_list[i] != nullptr ? m->netplay_list[i] : "", i == chosen)) chosen = i;
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  vui::tooltip_for_last_item(T("Only changes your view. Other players can use a different size."));
  ImGui::Spacing();
}

void np_draw_country_flag(const LauncherTheme& th, const char* code) {
  // The tests run in order, so an empty code stops at its terminator and code[1] is not read. The
  // casts matter because isalpha is undefined for negative char values. Without two letters
  // nothing is drawn, not even the gap.
  if (code == nullptr || !std::isalpha(static_cast<unsigned char>(code[0])) ||
      !std::isalpha(static_cast<unsigned char>(code[1])))
    return;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(code[1])));
  char text[16];
  if (vantro_emoji_flags_has(a, b) != 0) {
    char pair[16];
    // Both symbols are written as UTF-8 by hand. Every letter's code point lies between 0x1F1E6
    // and 0x1F1FF, so the first three bytes are fixed and the low six bits decide the last one.
    // For 'D': 0x1F1E6 + 3 = 0x1F1E9, the low bits are 0x29, and the last byte is 0xA9.
    const uint32_t first = kRegionalIndicatorA + (a - 'A'), second = kRegionalIndicatorA + (b - 'A');
    std::snprintf(pair, sizeof pair, "%c%c%c%c%c%c%c%c", 0xF0, 0x9F, 0x87, static_cast<int>(0x80 | (first & 0x3F)), 0xF0,
                  0x9F, 0x87, static_cast<int>(0x80 | (second & 0x3F)));
    draw_emoji_text(pair, 32);
    std::snprintf(text, sizeof text, "%c%c", a, b);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
  } else {
    // Without a flag image the letters themselves stand in, such as "[DE]".
    std::snprintf(text, sizeof text, "[%c%c]", a, b);
    ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
    ImGui::TextUnformatted(text);
    ImGui::PopStyleColor();
  }
  // The cursor stays on this line, so whatever the caller draws next sits beside the flag.
  ImGui::SameLine(0, kFlagGap);
}

// An invisible button takes the clicks and the focus, and the card is then painted over its
// rectangle through the draw list. The id scope lets several cards share the "##card" label,
// provided the ids passed in differ.
bool np_mode_card(const LauncherTheme& th, const char* id, const char* title, const char* text, float width, bool primary) {
  ImGui::PushID(id);
  // Read before the button is submitted, because the button moves the cursor on.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, kCardH));
  const bool lit = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 q(p.x + width, p.y + kCardH);
  dl->AddRectFilled(p, q, u32(lit ? th.panel_alt : th.panel), kCardRadius);
  if (lit) dl->AddRect(p, q, u32(primary ? th.accent : th.info), kCardRadius, 0, 2.0f);
  else dl->AddRect(p, q, u32(th.border), kCardRadius, 0, 1.0f);
  const char* t_title = T(title);
  dl->AddText(ImVec2(p.x + kCardTitleX, p.y + kCardTitleY), u32(primary ? th.accent_text : th.text), t_title);
  const char* t_text = T(text);
  // The last argument is the wrap width: a card 400 wide wraps its text at 400 - 20 - 48 = 332.
  dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(p.x + kCardTitleX, p.y + kCardTextY), u32(th.text_dim), t_text,
              nullptr, width - kCardTitleX - kCardTextRightPad);
  // Places the next item exactly 150 + 14 below the card's top, whatever the style's item spacing
  // is.
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + kCardH + kCardGapBelow));
  ImGui::PopID();
  return clicked;
}

// A read-only InputText still lets the player select and copy, which plain text would not. The
// three frame states share one darkened colour, so the field does not light up as if it could be
// edited.
void np_copyable_readonly_input(const char* id, char* text, size_t size, const LauncherTheme& th) {
  ImVec4 frame = th.control;
  frame.x *= kReadonlyShade;
  frame.y *= kReadonlyShade;
  frame.z *= kReadonlyShade;
  ImGui::PushStyleColor(ImGuiCol_Text, th.text_dim);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, frame);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, frame);
  ImGui::InputText(id, text, size, ImGuiInputTextFlags_ReadOnly);
  ImGui::PopStyleColor(4);
}

// On true the caller draws the contents and must call ImGui::EndPopup; on false it must not. A
// popup that closes while the flag is still set is opened again on the next call, so closing it
// for good means clearing the flag.
bool np_begin_modal(const char* name, bool* flag, float width) {
  if (*flag && !ImGui::IsPopupOpen(name)) ImGui::OpenPopup(name);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // A height of 0 leaves that axis to fit the contents.
  if (width > 0) ImGui::SetNextWindowSize(ImVec2(width, 0), ImGuiCond_Appearing);
  if (!ImGui::BeginPopupModal(name, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
  if (*flag) return true;
  // Its flag was cleared elsewhere (a join, the lobby switch): the modal goes with it.
  ImGui::CloseCurrentPopup();
  // BeginPopupModal returned true, so the popup has to be ended here even though the caller gets
  // false.
  ImGui::EndPopup();
  return false;
}
