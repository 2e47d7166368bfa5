// One row of a lobby seat table: drag handle and drop target, seat label, member, status,
// latency and the kick square.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>
#include <string>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_lobby_psx.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_seat_row.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Draws one seat as a six-column table row and turns drags and kick clicks into calls on the
// callback table or np_drop_member. draw_lobby_seat_row sets up the row and its ID, then fills the
// cells in order, with move_column for the first and kick_column for the last. Seats are
// identified by first_index + row, a number that spans the player and spectator views, while the
// visible label counts from 1 within its own view. Member fields are read only after the row is
// known to be taken.
const char* T(const char* s) { return launcher_i18n_text(s); }

// Drag source and drop target must use the same type string, or ImGui does not offer the payload.
// Rows of all views share it, so a member can be dragged from one table to another.
constexpr char kPayload[] = "NETPLAY_MEMBER_SLOT";
constexpr float kRowH = 42, kHandleW = 28, kLineW = 14, kLineGap = 4, kLineThick = 1.5f;
// The top offset centres the square in the row: (42 - 34) / 2 = 4.
constexpr float kKickSize = 34, kKickTop = 4;
constexpr char kBoot[] = "\xF0\x9F\xA5\xBE";  // U+1F97E

ImU32 u32(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

// A host whose table has move_member may drag any member. Everyone else may drag only their own
// row, and only if the table can request a seat or a swap.
bool draggable(const VantroLauncherCNetplayCallbacks* t, const VantroLauncherCNetplayMember& m, bool taken, bool host) {
  if (!taken) return false;
  const bool host_moves = host && t->move_member != nullptr;
  if (m.is_self == 0) return host_moves;
  return host_moves || t->request_seat != nullptr || t->request_swap != nullptr;
}

// The host mark wins over the view, so a host among the spectators reads "Host". The words are
// untranslated keys; callers pass them through T.
const char* status_word(const VantroLauncherCNetplayMember& m, bool spectators) {
  if (m.lobby_host != 0) return "Host";
  return spectators ? "Watching" : "Connected";
}

// The drop target is set up before the can_drag test, so open seats and rows that cannot be
// dragged still accept a drop.
void move_column(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t,
                 const LobbySeatView& view, int row, const LobbySeatView* views, int view_count, bool host) {
  const VantroLauncherCNetplayMember& m = view.members[row];
  const bool taken = view.taken[row];
  const int seat = view.first_index + row;
  const float top = ImGui::GetCursorPosY();
  // Spans the columns so that a drop anywhere on the row counts. Allowing overlap lets the handle
  // and the kick button, drawn later on top, still receive the mouse.
  ImGui::Selectable("##member_row_drop", false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                    ImVec2(0, kRowH));
  if (ImGui::BeginDragDropTarget()) {
    // By default the payload is returned only when the mouse button is released, so the drop is
    // handled once.
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kPayload)) {
      int from = 0;
      std::memcpy(&from, p->Data, sizeof from);
      np_drop_member(model, t, views, view_count, view, row, host, from);
    }
    ImGui::EndDragDropTarget();
  }
  // Moves back up so that the handle lies over the selectable instead of below it.
  ImGui::SetCursorPosY(top);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("##member_drag_handle", ImVec2(kHandleW, kRowH));
  const bool can_drag = draggable(t, m, taken, host);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 line = u32(can_drag ? th.text_dim : th.border);
  const float cx = at.x + kHandleW * 0.5f, cy = at.y + kRowH * 0.5f;
  // Three 14-pixel lines centred in the 28 by 42 handle: they run from x offset 7 to 21, at y
  // offsets 17, 21 and 25.
  for (int i = -1; i <= 1; ++i)
    dl->AddLine(ImVec2(cx - kLineW * 0.5f, cy + i * kLineGap), ImVec2(cx + kLineW * 0.5f, cy + i * kLineGap), line, kLineThick);
  if (!can_drag) return;
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceAllowNullID)) {
    // ImGui copies the bytes, so the address of a local is enough. The payload is the seat number
    // across views: row 0 of a view with first_index 4 sends 4, though its label ends in 1.
    ImGui::SetDragDropPayload(kPayload, &seat, sizeof seat);
    char label[16];
    std::snprintf(label, sizeof label, "%s%d", view.prefix, row + 1);
    // Items drawn between here and EndDragDropSource form the preview that follows the cursor.
    ImGui::BeginGroup();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(0, 28);
    draw_emoji_text(m.name, 96);
    ImGui::SameLine(0, 28);
    text_coloured(th.good, T(status_word(m, view.spectators)));
    ImGui::EndGroup();
    ImGui::EndDragDropSource();
  }
}

void kick_column(const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, const LobbySeatView& view, int row, bool host) {
  const VantroLauncherCNetplayMember& m = view.members[row];
  const bool taken = view.taken[row];
  const float avail = ImGui::GetContentRegionAvail().x;
  // Centres the square: 60 pixels available give an offset of 13. In a column narrower than 34 the
  // offset stays 0 instead of going negative.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - kKickSize) * 0.5f));
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kKickTop);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  char boot_shown[16];
  emoji_display(kBoot, boot_shown, sizeof boot_shown);
  const std::string glyph = vui::to_imgui_text(boot_shown);
  const ImVec2 ts = ImGui::CalcTextSize(glyph.c_str());
  const ImVec2 text_at(at.x + (kKickSize - ts.x) * 0.5f, at.y + (kKickSize - ts.y) * 0.5f);
  const bool active = taken && host && m.lobby_host == 0 && t->kick_member != nullptr;
  if (active) {
    // The button has no visible label; the glyph is painted over it at the position measured
    // above.
    if (ImGui::Button("##kick", ImVec2(kKickSize, kKickSize))) t->kick_member(t->user_data, view.first_index + row);
    ImGui::GetWindowDrawList()->AddText(text_at, u32(th.text), glyph.c_str());
    vui::tooltip_for_last_item(T("Kick player"));
    return;
  }
  // Takes the same space as the button, so the layout does not shift, and gives the tooltip an
  // item to belong to.
  ImGui::Dummy(ImVec2(kKickSize, kKickSize));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRect(at, ImVec2(at.x + kKickSize, at.y + kKickSize), u32(th.border), ImGui::GetStyle().FrameRounding);
  dl->AddText(text_at, u32(th.text_dim), glyph.c_str());
  // The reasons are tested in order. "Kick unavailable" is left for a host looking at an ordinary
  // member when the table has no kick_member.
  const char* why = "Only the host can kick";
  if (host) {
    if (!taken) why = view.spectators ? "Open seat" : "Open slot";
    else if (m.lobby_host != 0) why = "Cannot kick the host";
    else why = "Kick unavailable";
  }
  vui::tooltip_for_last_item(T(why));
}

}  // namespace

void draw_lobby_seat_row(LauncherModel* model, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t,
                         const LobbySeatView& view, int row, const LobbySeatView* views, int view_count, bool host,
                         float line_height) {
  const VantroLauncherCNetplayMember& m = view.members[row];
  const bool taken = view.taken[row];
  // The widgets use fixed IDs such as "##kick"; the seat number keeps those of different rows
  // apart.
  ImGui::PushID(view.first_index + row);
  ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowH);
  // Centres a text line in the row: a line height of 18 gives 12 above it.
  const float pad = std::max(0.0f, (kRowH - line_height) * 0.5f);
  ImGui::TableSetColumnIndex(0);
  // Kept because move_column moves the cursor; the later cells are placed from this same height.
  const float top = ImGui::GetCursorPosY();
  move_column(model, th, t, view, row, views, view_count, host);
  char label[16];
  std::snprintf(label, sizeof label, "%s%d", view.prefix, row + 1);
  ImGui::TableSetColumnIndex(1);
  ImGui::SetCursorPosY(top + pad);
  ImGui::TextUnformatted(label);
  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(top + pad);
  if (!taken) {
    text_coloured(th.text_dim, T(view.spectators ? "Open seat" : "Open slot"));
  } else {
    np_draw_country_flag(th, m.country);
    draw_emoji_text(m.name, 96);
    if (m.is_self == 0) np_player_menu(model, th, m.account_id, m.name, nullptr);
    // Only the second player seat, number 1 counting from zero, gets the memory card toggle, and
    // only under the PSX profile.
    if (!view.spectators && view.first_index + row == 1 && np_psx_profile(model))
      draw_seat_memcard_toggle(model, th, t, m, host);
  }
  ImGui::TableSetColumnIndex(3);
  ImGui::SetCursorPosY(top + pad);
  if (!taken) text_coloured(th.text_dim, T("Waiting"));
  else text_coloured(m.lobby_host == 0 && view.spectators ? th.text_dim : th.good, T(status_word(m, view.spectators)));
  if (taken && view.spectators) {
    vui::tooltip_for_last_item(T("Runs the match in sync. Its controllers do not reach the game."));
  } else if (taken && m.bios_known != 0 && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("BIOS: %s%s", m.uses_open_bios != 0 ? "OpenBIOS" : "SCPH-1001", m.has_retail_bios != 0 ? "" : " (no SCPH dump)");
  }
  ImGui::TableSetColumnIndex(4);
  ImGui::SetCursorPosY(top + pad);
  // A negative latency means there is no figure to show; 0 is still printed as "0 ms". The local
  // player's own row shows the dash too.
  if (!taken || m.is_self != 0 || m.latency_ms < 0) {
    text_coloured(th.text_dim, "—");
  } else {
    char ms[24];
    std::snprintf(ms, sizeof ms, "%d ms", m.latency_ms);
    ImGui::TextUnformatted(ms);
  }
  ImGui::TableSetColumnIndex(5);
  // Uses top without pad, because kick_column adds its own offset.
  ImGui::SetCursorPosY(top);
  kick_column(th, t, view, row, host);
  ImGui::PopID();
}
