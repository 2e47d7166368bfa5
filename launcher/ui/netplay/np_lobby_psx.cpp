// PlayStation rows of the lobby: P2's memory card and the session BIOS.
#include "launcher/ui/netplay/np_lobby_psx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Draws the lobby's PlayStation parts: a note on P2's memory card, a note on the session BIOS, and
// the toggle with its tooltip that puts P2's card in or out. Everything is worked out again on
// each call from the member records and the callback table, and no state is kept here between
// frames. Note, toggle and tooltip share one rule: the card is in only when the member's launcher
// can bring one, the member has one and offers it, and guest cards are allowed. Clicks only call
// the table, so the drawing follows what the table reports afterwards.
const char* T(const char* s) { return launcher_i18n_text(s); }

// Zero-based index into the seat arrays, so 1 is the second player.
constexpr int kCardSeat = 1;  // "P2"
constexpr float kToggleGap = 10, kToggleW = 26, kToggleH = 18, kOutline = 1.5f, kCornerShare = 0.18f;
constexpr float kFillAlpha = 0.35f, kFillHoverAlpha = 0.55f;
constexpr char kSaveStateNote[] = "\nNote: Save states are not cross compatible with SCPH1001 and OpenBIOS sessions";

// A table without this callback counts as allowing guest cards; only a callback that returns 0
// turns them off.
bool guest_cards_allowed(const VantroLauncherCNetplayCallbacks* t) {
  return t->guest_memcards_allowed == nullptr || t->guest_memcards_allowed(t->user_data) != 0;
}


}  // namespace

bool np_psx_profile(const LauncherModel* m) {
  return m->profile != nullptr && m->profile->id != nullptr && std::strcmp(m->profile->id, "psx") == 0;
}

// Index 0 is slot 1. The answer is 0 when the slot is disabled, or when its card was inspected and
// found unformatted. An empty path or a card not inspected yet still counts as a card.
int np_memcard_has_card(const LauncherModel* m) {
  if (m->settings.memcard_enabled[0] == 0) return 0;
  if (m->settings.memcard_path[0][0] == '\0') return 1;
  return m->memcard_inspected[0] ? (m->memcard_formatted[0] ? 1 : 0) : 1;
}

void draw_lobby_memcard_note(const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, const LobbySnapshot& s) {
  if (s.seat_count <= 1 || !s.seat_taken[kCardSeat] || t->set_memcard_offer == nullptr) return;
  const VantroLauncherCNetplayMember& p2 = s.seat_members[kCardSeat];
  if (p2.memcard_capable == 0 || p2.has_memcard == 0 || p2.memcard_offered == 0 || !guest_cards_allowed(t)) return;
  char line[192];
  std::snprintf(line, sizeof line, "P2 (%s) brings their memory card — it is slot 2 for everyone this match.", p2.name);
  text_wrapped(th.text_dim, line);
}

void draw_lobby_bios_note(const LauncherTheme& th, const LobbySnapshot& s) {
  bool any = false, host_found = false, host_open = true, all_retail = true;
  for (int i = 0; i < s.seat_count; ++i) {
    if (!s.seat_taken[i]) continue;
    const VantroLauncherCNetplayMember& m = s.seat_members[i];
    any = true;
    if (m.lobby_host != 0) {
      host_found = true;
      // While the host's BIOS is unknown it counts as OpenBIOS, so the retail texts need a
      // positive report from the host.
      host_open = m.bios_known != 0 ? m.uses_open_bios != 0 : true;
    }
    // A single seated player whose BIOS is unknown or not retail clears this for good. With the
    // host on retail and P2 still unknown, the "lacks" text is chosen, in the warning colour.
    all_retail = all_retail && m.bios_known != 0 && m.has_retail_bios != 0;
  }
  // The loop covers player seats only, so a host among the spectators leaves host_found false and
  // no note is drawn.
  if (!any || !host_found) return;
  ImGui::Spacing();
  char text[256];
  const char* lead = host_open ? "Host has selected OpenBIOS for this session."
                     : all_retail ? "All users agree on proprietary BIOS SCPH1001.bin for this session."
                                  : "1 or more users lacks proprietary BIOS, using OpenBIOS for this session instead.";
  std::snprintf(text, sizeof text, "%s%s", lead, kSaveStateNote);
  text_wrapped(host_open || all_retail ? th.good : th.warn, T(text));
}

// The branches run from the most specific state down: card in, launcher unable, card present but
// not offered, no card, guest cards off. Later branches rely on the earlier ones having failed, so
// their order must stay. While guest cards are off, the fact that P2 has or lacks a card is not
// mentioned.
void np_memcard_tooltip(char* out, size_t size, const VantroLauncherCNetplayMember& m, bool allowed, bool own_row, bool clickable,
                        bool host) {
  const bool has = m.memcard_capable != 0 && m.has_memcard != 0;
  const bool in = has && m.memcard_offered != 0 && allowed;
  if (in) {
    std::snprintf(out, size,
                  "P2's memory card is in: %s brings their slot-1 card and it becomes\nslot 2 for everyone this match. The "
                  "host's slot-2 card is not used.%s",
                  m.name, clickable ? "\nClick to turn it off." : "");
  } else if (allowed && m.memcard_capable == 0) {
    std::snprintf(out, size, "%s's launcher cannot bring a memory card (older build).", m.name);
  } else if (allowed && has) {
    if (own_row)
      std::snprintf(out, size, "%s",
                    "Bring your memory card: your slot-1 card becomes slot 2 for\neveryone this match (needed for games like "
                    "Yu-Gi-Oh! where each\nplayer duels from their own card). Click to turn it on.");
    else
      std::snprintf(out, size, "%s has a memory card but has not offered it. Only %s can turn\nthat on.", m.name, m.name);
  } else if (allowed) {
    if (own_row)
      std::snprintf(out, size, "%s",
                    "No memory card enabled in your slot 1. Enable one on the\ndashboard to bring it to the match.");
    else
      std::snprintf(out, size, "%s has no slot-1 memory card to bring.", m.name);
  } else if (m.memcard_capable != 0) {
    std::snprintf(out, size,
                  "Guest memory cards are turned off by the host — the match uses the\nhost's slot choices only.%s",
                  host ? "\nClick to allow P2's card." : "");
  } else {
    std::snprintf(out, size, "%s's launcher cannot bring a memory card (older build).", m.name);
  }
}

void draw_seat_memcard_toggle(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t,
                              const VantroLauncherCNetplayMember& m, bool host) {
  if (t->set_memcard_offer == nullptr) return;
  const bool allowed = guest_cards_allowed(t);
  const bool has = m.memcard_capable != 0 && m.has_memcard != 0;
  const bool in = has && m.memcard_offered != 0 && allowed;
  const bool own = m.is_self != 0;
  // P2 may flip their own offer whenever they have a card. The host may re-allow guest cards, or
  // shut out a card already offered, but cannot offer it on P2's behalf: with cards allowed and
  // none offered, the host's click does nothing.
  const bool clickable = has ? (own || (host && (!allowed || m.memcard_offered != 0))) : (host && !allowed);
  ImGui::SameLine(0, kToggleGap);
  const float line = ImGui::GetTextLineHeight();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (line - kToggleH) * 0.5f);
  // Read before the button is submitted, because the button moves the cursor and the outline must
  // cover the same rectangle.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool pressed = ImGui::InvisibleButton("##p2_memcard", ImVec2(kToggleW, kToggleH));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 end(at.x + kToggleW, at.y + kToggleH);
  const float radius = kCornerShare * kToggleH;
  if (in) {
    ImVec4 fill = th.accent;
    fill.w *= hovered ? kFillHoverAlpha : kFillAlpha;
    dl->AddRectFilled(at, end, ImGui::ColorConvertFloat4ToU32(fill), radius);
  }
  dl->AddRect(at, end, ImGui::ColorConvertFloat4ToU32(in ? th.accent : th.text_dim), radius, 0, kOutline);
  if (hovered && clickable) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (pressed && clickable) {
    // P2's click sends the opposite of the current offer, 0 or 1. The host's click changes the
    // allowance instead: for the host, clickable holds either with cards disallowed (in is false,
    // so 1 is sent) or with the card in (0 is sent).
    if (own) t->set_memcard_offer(t->user_data, np_memcard_has_card(model), 1 - (m.memcard_offered != 0 ? 1 : 0));
    else if (t->set_guest_memcards_allowed != nullptr) t->set_guest_memcards_allowed(t->user_data, in ? 0 : 1);
  }
  if (hovered) {
    char tip[320];
    np_memcard_tooltip(tip, sizeof tip, m, allowed, own, clickable, host);
    ImGui::SetTooltip("%s", tip);
  }
}
