// View 7, the lobby: seat tables, spectators, notes about the coming match, the lobby chat and
// the seat-swap prompt.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_lobby_psx.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_seat_row.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

// Draws the lobby view and runs its per-frame work. draw_lobby polls the callback table first,
// starts the match when it is ready, and stops early if the lobby is gone; otherwise it takes one
// snapshot from which the tables and most notes are drawn. The layout is two columns in a wide
// window and a stack in a narrow one, with the chat panel last. Seat swaps are handled in two
// halves: swap_notes reports on the request the local player made, while incoming_swap asks about
// one made by somebody else. The two share s_swap_decline_until, which one sets and both read.
const char* T(const char* s) { return launcher_i18n_text(s); }

// At exactly 920 wide the seats get 920 - 380 - 20 = 520. Below that, the chat goes under them
// with a fixed height of 320.
constexpr float kWideLobby = 920, kSideW = 380, kSideGap = 20, kNarrowGap = 12, kNarrowSideH = 320;
constexpr double kDeclineSeconds = 30;
// Values of the table's swap_outcome; with any other value swap_notes draws no outcome line.
constexpr int kWaitingSwap = 1, kDeclinedSwap = -1, kAcceptedSwap = 2;

// On the ImGui::GetTime clock, in seconds. Zero means no declining period has started. It is not
// part of the model, so leaving a lobby does not reset it.
double s_swap_decline_until = 0;

void coloured(const ImVec4& c, const char* text, bool wrap = false) {
  if (wrap) text_wrapped(c, text);
  else text_coloured(c, text);
}

// Draws rows first_row up to but not including end_row, so that one view can be split over several
// tables. Each table needs its own id, and the six columns set up here must match the count given
// to BeginTable.
void seat_table(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, const char* id,
                const LobbySeatView& view, int first_row, int end_row, const LobbySeatView* views, int view_count, bool host) {
  // EndTable may only be called after BeginTable returned true, hence the early return.
  if (!ImGui::BeginTable(id, 6, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH))
    return;
  ImGui::TableSetupColumn("##move", ImGuiTableColumnFlags_WidthFixed, 32);
  ImGui::TableSetupColumn(T("Slot"), ImGuiTableColumnFlags_WidthFixed, 40);
  ImGui::TableSetupColumn(T(view.spectators ? "Spectator" : "Player"), ImGuiTableColumnFlags_WidthStretch);
  ImGui::TableSetupColumn(T("Status"), ImGuiTableColumnFlags_WidthFixed, 100);
  ImGui::TableSetupColumn(T("Latency"), ImGuiTableColumnFlags_WidthFixed, 72);
  ImGui::TableSetupColumn(T("Kick"), ImGuiTableColumnFlags_WidthFixed, 56);
  ImGui::TableHeadersRow();
  for (int row = first_row; row < end_row; ++row)
    draw_lobby_seat_row(m, th, t, view, row, views, view_count, host, ImGui::GetTextLineHeight());
  ImGui::EndTable();
}

void player_tables(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, const LobbySnapshot& s,
                   const LobbySeatView* views, int view_count) {
  const LobbySeatView& players = views[0];
  if (!s.link_lobby) {
    if (s.spectator_slots >= 1) coloured(th.text_dim, T("Players"));
    seat_table(m, th, t, "lobby_players", players, 0, s.seat_count, views, view_count, s.local_is_host);
    return;
  }
  coloured(th.accent, T("Tandem lobby"));
  ImGui::SameLine(0, 0);
  coloured(th.text_dim, T(" — two linked consoles, 2 players each"));
  coloured(th.text_dim, T("Console A — Players 1 & 2"));
  seat_table(m, th, t, "lobby_players_a", players, 0, 2, views, view_count, s.local_is_host);
  ImGui::Spacing();
  coloured(th.text_dim, T("Console B — Players 3 & 4"));
  // The end row is held between 2 and 4: four seats give rows 2 and 3, while a count of 2 or less
  // gives a table with only its header.
  seat_table(m, th, t, "lobby_players_b", players, 2, std::max(2, std::min(s.seat_count, 4)), views, view_count,
             s.local_is_host);
  // Console B is empty when seat 2 does not exist, or when it is free and seat 3 is either absent
  // or free too. A player in seat 3 alone is enough to suppress the note.
  if (s.seat_count < 3 || (!s.seat_taken[2] && (s.seat_count == 3 || !s.seat_taken[3])))
    coloured(th.text_dim, T("Console B is empty — the match will start as a standard 2-player race."));
}

void swap_notes(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t) {
  if (t->swap_outcome != nullptr) {
    const int outcome = t->swap_outcome(t->user_data);
    if (outcome == kWaitingSwap) {
      coloured(th.text_dim, T("Waiting for the other player to accept the seat swap…"));
    } else if (outcome == kDeclinedSwap) {
      coloured(th.warn, T("That player kept their seat."));
      ImGui::SameLine();
      // A refusal stays on screen until the player presses OK, whereas an accepted swap is cleared
      // at once without a message.
      if (ImGui::SmallButton(T("OK##swapres")) && t->clear_swap_outcome != nullptr) t->clear_swap_outcome(t->user_data);
    } else if (outcome == kAcceptedSwap && t->clear_swap_outcome != nullptr) {
      t->clear_swap_outcome(t->user_data);
    }
  }
  const double now = ImGui::GetTime();
  if (now < s_swap_decline_until) {
    char line[96];
    // The cast drops the fraction and the added 1 rounds up, so 29.4 s left shows 30 and 0.2 s
    // left shows 1; the line never reads 0.
    std::snprintf(line, sizeof line, "Declining seat requests for another %d s.", static_cast<int>(s_swap_decline_until - now) + 1);
    coloured(th.text_dim, line);
  }
  (void)m;
}

// Must run every frame while the modal is open, not just when a request arrives, because ImGui
// closes a popup that is no longer submitted. The same title string identifies it in the open
// check, the open call and the begin call.
void incoming_swap(const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, const LobbySnapshot& s) {
  if (t->incoming_swap == nullptr) return;
  // These keep the request the modal was opened for. The locals below are emptied on every frame,
  // so the text could not be drawn from them once the table stops reporting the request.
  static char name[64];
  static int seat = -1;
  // The starting values also serve as fallbacks: an empty name is shown as "Another player", and
  // seat -1 leaves out the line about where they sit.
  char asked_name[64] = {};
  int asked_seat = -1;
  if (t->incoming_swap(t->user_data, asked_name, sizeof asked_name, &asked_seat) != 0) {
    // During the declining period requests are answered with a no straight away and the modal is
    // not opened.
    if (ImGui::GetTime() < s_swap_decline_until) {
      if (t->answer_swap != nullptr) t->answer_swap(t->user_data, 0);
    } else if (!ImGui::IsPopupOpen("Swap seats?")) {
      // Ends the text whatever the callback wrote, since the whole buffer is copied and later
      // printed with %s.
      asked_name[sizeof asked_name - 1] = '\0';
      std::memcpy(name, asked_name, sizeof name);
      seat = asked_seat;
      ImGui::OpenPopup("Swap seats?");
    }
  }
  if (!ImGui::BeginPopupModal("Swap seats?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s wants to swap seats with you.", name[0] != '\0' ? name : "Another player");
  draw_emoji_text(line, sizeof line);
  if (seat >= 0) {
    // Seats are zero-based and spectator seats start at spectator_first_seat. Seat 2 reads P3;
    // with a first spectator seat of 8, seat 9 reads S2. A first seat below 1 means there are no
    // spectator seats to tell apart.
    if (s.spectator_first_seat < 1 || seat < s.spectator_first_seat)
      std::snprintf(line, sizeof line, "They are in P%d; you would move there.", seat + 1);
    else
      std::snprintf(line, sizeof line, "They are watching from S%d; you would move there and they would take your seat.",
                    seat - s.spectator_first_seat + 1);
    coloured(th.text_dim, line);
  }
  if (ImGui::Button(T("Swap"), ImVec2(120, 0))) {
    if (t->answer_swap != nullptr) t->answer_swap(t->user_data, 1);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(T("Keep my seat"), ImVec2(140, 0))) {
    if (t->answer_swap != nullptr) t->answer_swap(t->user_data, 0);
    // Only a refusal starts the declining period; accepting leaves it untouched.
    s_swap_decline_until = ImGui::GetTime() + kDeclineSeconds;
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

void draw_lobby(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  np_view_combo(m);
  if (t->poll != nullptr) t->poll(t->user_data);
  np_ingest_last_error(m, t);
  const bool psx = np_psx_profile(m);
  // Repeated every frame so the table learns of a card enabled or disabled on the dashboard. It
  // passes -1 as the last argument, where P2's toggle passes the wanted offer as 0 or 1.
  if (psx && t->set_memcard_offer != nullptr) t->set_memcard_offer(t->user_data, np_memcard_has_card(m), -1);
  // Comes before the lobby check, so a ready match is launched even on a frame where the table no
  // longer reports a lobby.
  if (t->match_ready != nullptr && t->match_ready(t->user_data) != 0) np_try_launch(m);
  const bool in_lobby = t->in_lobby != nullptr ? t->in_lobby(t->user_data) != 0 : m->np.in_lan_lobby;
  // Returning here is possible because no child window or style colour has been opened yet.
  if (!in_lobby) {
    coloured(th.text_dim, T("Leaving lobby…"));
    return;
  }
  LobbySnapshot s;
  np_lobby_snapshot(m, t, &s);
  const float w = ImGui::GetContentRegionAvail().x;
  const bool wide = w >= kWideLobby;
  // The child paints its background when it begins, so the transparent colour is needed only
  // around that call and is popped right after it.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  // Narrow: the seats take their content's height and the chat goes under them.
  if (wide) ImGui::BeginChild("lobby_seats", ImVec2(w - kSideW - kSideGap, 0), false);
  else vui::begin_card("lobby_seats", w, false);
  ImGui::PopStyleColor();
  coloured(th.accent_text, T("PLAYERS"));
  ImGui::SameLine(0, 0);
  char seated[48];
  std::snprintf(seated, sizeof seated, "  %d / %d seated", s.seated, s.seat_count);
  coloured(th.text_dim, seated);
  if (m->netplay_status[0] != '\0') coloured(th.warn, m->netplay_status, true);
  ImGui::Spacing();
  // Both views point into the snapshot s, which must therefore outlive every use of them. Without
  // spectator slots, view_count leaves the second view out.
  LobbySeatView views[2] = {{s.seat_members, s.seat_taken, s.seat_count, 0, false, "P"},
                            {s.spectator_members, s.spectator_taken, s.spectator_slots, s.spectator_first_seat, true, "S"}};
  const int view_count = s.spectator_slots >= 1 ? 2 : 1;
  player_tables(m, th, t, s, views, view_count);
  if (psx) draw_lobby_memcard_note(th, t, s);
  if (s.spectator_slots > 0) {
    ImGui::Spacing();
    coloured(th.text_dim, T("Spectators"));
    seat_table(m, th, t, "lobby_spectators", views[1], 0, s.spectator_slots, views, view_count, s.local_is_host);
    bool host_watching = false;
    // The snapshot keeps spectators apart from players, so a watching host can be found only in
    // this table.
    for (int i = 0; i < s.spectator_slots; ++i) host_watching = host_watching || (s.spectator_taken[i] && s.spectator_members[i].lobby_host != 0);
    if (host_watching)
      coloured(th.text_dim,
               T(s.local_is_host ? "You are hosting from the spectator table: you keep save states and the host controls; your "
                                   "controller is not in the game."
                                 : "The host is spectating and still runs the match."),
               true);
  }
  if (psx && s.seat_count > 0) draw_lobby_bios_note(th, s);
  swap_notes(m, th, t);
  if (s.local_is_host && (t->move_member != nullptr || t->kick_member != nullptr)) {
    ImGui::Spacing();
    coloured(th.text_dim, T(s.spectator_slots > 0 ? "Drag a row to move a player; drag between the tables to move somebody in or "
                                                    "out of play."
                                                  : "Drag a row to move a player to another seat."));
  }
  // Must test the same flag as the begin above, because a child window and a card are closed by
  // different calls.
  if (wide) ImGui::EndChild();
  else vui::end_card();
  if (wide) {
    ImGui::SameLine(0, kSideGap);
    ImGui::BeginChild("lobby_side", ImVec2(kSideW, 0), false);
  } else {
    ImGui::Dummy(ImVec2(0, kNarrowGap));
    ImGui::BeginChild("lobby_side", ImVec2(w, kNarrowSideH), false);
  }
  // The panel needs all three chat callbacks; if one is missing, a plain text takes its place.
  if (t->lobby_chat_count != nullptr && t->lobby_chat_send != nullptr && t->lobby_chat_line != nullptr) {
    const ChatPanelIo io{t->user_data, t->lobby_chat_count, t->lobby_chat_send, t->lobby_chat_line};
    draw_chat_panel(m, th, io, "lobby_chat", "CHAT", "Say hello — everyone in the room sees this.", "Message the lobby…",
                    "Chat is not available in this room.", m->np.lobby_chat_input, &m->np.lobby_chat_stamp,
                    &m->np.lobby_chat_focus);
  } else {
    coloured(th.accent_text, T("CHAT"));
    ImGui::Spacing();
    coloured(th.text_dim, T("This build does not have lobby chat."), true);
  }
  ImGui::EndChild();
  // The dialogs are submitted after both columns are closed, so they belong to the page and not to
  // a scrolling child.
  draw_lobby_room_modal(m, th);
  incoming_swap(th, t, s);
}
