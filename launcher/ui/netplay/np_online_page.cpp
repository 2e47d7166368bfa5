// View 3, the online page: the lobby list, the players online and the server chat.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <imgui.h>

#include "launcher/core/launcher_i18n.h"
#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/launcher_imgui_compat.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_emoji_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"
#include "launcher/ui/launcher_widgets.h"

namespace {

const char* T(const char* s) { return launcher_i18n_text(s); }

constexpr float kPlayersPanelW = 300, kPanelGap = 20, kPlayersMinWidth = 880;
constexpr float kChatH = 230, kChatMinHeight = 430;
constexpr float kRowH = 32, kPlayerRowH = 26;
constexpr float kJoinW = 64, kJoinH = 24, kJoinTop = 4;
constexpr int kLanMode = 1, kOnlineMode = 2;

// Set on the first draw, so the network settings are loaded once per run rather than on each visit
// to the page.
bool s_network_settings_loaded = false;

// Moves the cursor down by half the spare height: a 32 pixel row with 16 pixel text shifts by 8.
// Text taller than the row is left where it is.
void centre_text_in_row(float row_h) {
  const float pad = (row_h - ImGui::GetTextLineHeight()) * 0.5f;
  if (pad > 0) ImGui::SetCursorPosY(ImGui::GetCursorPosY() + pad);
}

// Draws one table row over an invisible selectable that covers all columns. The index i must be
// the one lobby_at was called with, because np_join_selected uses it to fetch the row again.
void lobby_row(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayLobby& row, int i) {
  ImGui::PushID(i);
  ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowH);
  ImGui::TableSetColumnIndex(0);
  // Taken before the selectable moves the cursor. Each cell returns to this height before centring
  // its own content.
  const float top = ImGui::GetCursorPosY();
  // The overlap flag is what lets the Join button, drawn later on top of this full-width item,
  // receive its own clicks.
  if (ImGui::Selectable("##lobby_row", i == m->np.selected_lobby,
                        ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowDoubleClick |
                            ImGuiSelectableFlags_AllowItemOverlap,
                        ImVec2(0, kRowH))) {
    // Set before the join, since np_join_selected takes no index and reads the selection from the
    // model.
    m->np.selected_lobby = i;
    m->netplay_status[0] = '\0';
    if (ImGui::IsMouseDoubleClicked(0)) np_join_selected(m);
  }
  ImGui::SetCursorPosY(top);
  centre_text_in_row(kRowH);
  np_draw_country_flag(th, row.country);
  const char* tag = row.kind == 1 ? (row.locked != 0 ? "  [Tandem] [locked]" : "  [Tandem]")
                                  : (row.locked != 0 ? "  [locked]" : "");
  char label[96];
  launcher_text::format(label, sizeof label, "%s%s", row.name[0] != '\0' ? row.name : "Unnamed lobby", tag);
  draw_emoji_text(label, sizeof label + 32);
  char cell[32];
  ImGui::TableSetColumnIndex(1);
  ImGui::SetCursorPosY(top);
  centre_text_in_row(kRowH);
  std::snprintf(cell, sizeof cell, "%d/%d", row.players, row.max_players);
  ImGui::TextUnformatted(cell);
  ImGui::TableSetColumnIndex(2);
  ImGui::SetCursorPosY(top);
  centre_text_in_row(kRowH);
  // Both conditions are needed for a count: spectators may be allowed while the maximum is 0, and
  // that row shows "No".
  if (row.spectators_allowed != 0 && row.max_spectators > 0) {
    std::snprintf(cell, sizeof cell, "%d/%d", row.spectators, row.max_spectators);
    ImGui::TextUnformatted(cell);
  } else {
    text_coloured(th.text_dim, T("No"));
  }
  ImGui::TableSetColumnIndex(3);
  ImGui::SetCursorPosY(top);
  centre_text_in_row(kRowH);
  // A negative latency is shown as a dash; 0 counts as a measurement and reads "0 ms".
  if (row.latency_ms < 0) {
    text_coloured(th.text_dim, "—");
  } else {
    std::snprintf(cell, sizeof cell, "%d ms", row.latency_ms);
    ImGui::TextUnformatted(cell);
  }
  ImGui::TableSetColumnIndex(4);
  ImGui::SetCursorPosY(top + kJoinTop);
  const float avail = ImGui::GetContentRegionAvail().x;
  // Centres the button when the cell is wider than it is: 80 available gives an offset of (80 -
  // 64) / 2 = 8.
  if (avail > kJoinW) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - kJoinW) * 0.5f);
  // Kept in a variable because the same answer must open and close the disabled block around the
  // button.
  const bool disc_ok = launcher_model_netplay_disc_ok(m) != 0;
  if (!disc_ok) ImGui::BeginDisabled();
  // Derives the vertical padding from the fixed button height: 24 with 16 pixel text gives 4. The
  // maximum stops a large font from making it negative.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(ImGui::GetStyle().FramePadding.x, std::max(0.0f, (kJoinH - ImGui::GetTextLineHeight()) * 0.5f)));
  if (ImGui::Button(T("Join"), ImVec2(kJoinW, kJoinH))) {
    m->np.selected_lobby = i;
    m->netplay_status[0] = '\0';
    np_join_selected(m);
  }
  ImGui::PopStyleVar();
  if (!disc_ok) ImGui::EndDisabled();
  ImGui::PopID();
}

// Draws the status line and the lobby table in a child region. The block list and the scope are
// passed to the host before the lobbies are counted and read.
void lobby_area(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, ImVec2 size) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
  ImGui::BeginChild("netplay_lobbies", size, false);
  // The transparent background is needed only while BeginChild runs, so it is popped before any
  // content is drawn.
  ImGui::PopStyleColor();
  text_coloured(th.accent_text, T("LOBBIES"));
  if (m->netplay_status[0] != '\0') text_coloured(th.warn, m->netplay_status);
  ImGui::Spacing();
  np_push_blocks(m);
  // Scope 1 is sent for LAN mode and 2 for any other mode value.
  if (t->set_lobby_scope != nullptr) t->set_lobby_scope(t->user_data, m->np.netplay_mode == kLanMode ? 1 : 2);
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(14, 3));
  if (ImGui::BeginTable("netplay_lobby_table", 5,
                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH)) {
    ImGui::TableSetupColumn(T("Lobby"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(T("Players"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(T("Spectators"), ImGuiTableColumnFlags_WidthFixed, 82);
    ImGui::TableSetupColumn(T("Latency"), ImGuiTableColumnFlags_WidthFixed, 64);
    ImGui::TableSetupColumn(T("Join"), ImGuiTableColumnFlags_WidthFixed, 80);
    ImGui::TableHeadersRow();
    const int n = t->lobby_count != nullptr ? t->lobby_count(t->user_data) : 0;
    if (n < 1) {
      ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowH);
      ImGui::TableSetColumnIndex(0);
      centre_text_in_row(kRowH);
      ImGui::TextUnformatted(T("No lobbies yet - host one."));
      for (int c = 1; c < 5; ++c) ImGui::TableSetColumnIndex(c);
    }
    for (int i = 0; i < n && t->lobby_at != nullptr; ++i) {
      VantroLauncherCNetplayLobby row;
      std::memset(&row, 0, sizeof row);
      // An unfilled row is skipped without renumbering the rest, so the index stored by a click
      // still matches the host's list.
      if (t->lobby_at(t->user_data, i, &row) == 0) continue;
      // The host filled these fixed-size arrays, so each is terminated before it is used as a
      // string.
      row.name[sizeof row.name - 1] = row.id[sizeof row.id - 1] = row.country[sizeof row.country - 1] = '\0';
      lobby_row(m, th, row, i);
    }
    // EndTable belongs inside the branch because it pairs with a successful BeginTable, while
    // EndChild below runs whatever BeginChild returned.
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

// Lists the online players and where they are. The caller must have checked that both
// online_player entries exist, as they are called here without a test.
void players_panel(LauncherModel* m, const LauncherTheme& th, const VantroLauncherCNetplayCallbacks* t, float height) {
  ImGui::BeginChild("netplay_online", ImVec2(kPlayersPanelW, height), false);
  // This is the host's total. Blocked players are skipped below but still counted, so the heading
  // can show a higher number than there are rows.
  const int n = t->online_player_count(t->user_data);
  text_coloured(th.accent_text, T("PLAYERS ONLINE"));
  ImGui::SameLine();
  char count[16];
  std::snprintf(count, sizeof count, "%d", n);
  text_coloured(th.text_dim, count);
  vui::tooltip_for_last_item(T("Players on the lobby server for this game."));
  if (n < 1) text_coloured(th.text_dim, T("Nobody else is online for this game."));
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 3));
  if (n >= 1 && ImGui::BeginTable("netplay_online_table", 2, ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_RowBg)) {
    ImGui::TableSetupColumn(T("Player"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(T("Where"), ImGuiTableColumnFlags_WidthFixed, 72);
    for (int i = 0; i < n; ++i) {
      VantroLauncherCNetplayPlayer p;
      std::memset(&p, 0, sizeof p);
      if (t->online_player_at(t->user_data, i, &p) == 0) continue;
      p.name[sizeof p.name - 1] = p.account_id[sizeof p.account_id - 1] = p.lobby_title[sizeof p.lobby_title - 1] = '\0';
      p.country[sizeof p.country - 1] = '\0';
      // Blocked players get no row. The player's own row is exempt from that check.
      if (p.is_self == 0 && vantro_moderation_is_blocked(p.account_id) != 0) continue;
      ImGui::PushID(i);
      ImGui::TableNextRow(ImGuiTableRowFlags_None, kPlayerRowH);
      ImGui::TableSetColumnIndex(0);
      centre_text_in_row(kPlayerRowH);
      np_draw_country_flag(th, p.country);
      const char* name = p.name[0] != '\0' ? p.name : "Player";
      if (p.is_self != 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, th.accent_text);
        draw_emoji_text(name, 96);
        ImGui::PopStyleColor();
        ImGui::SameLine(0, 4);
        text_coloured(th.text_dim, T("(you)"));
      } else {
        draw_emoji_text(name, 96);
        // The menu is given the name as received, not the "Player" shown in place of an empty one.
        np_player_menu(m, th, p.account_id, p.name, nullptr);
        if (vantro_moderation_is_ignored(p.account_id) != 0) {
          ImGui::SameLine(0, 4);
          text_coloured(th.text_dim, T("(ignored)"));
        }
      }
      ImGui::TableSetColumnIndex(1);
      centre_text_in_row(kPlayerRowH);
      if (p.joined_lobby != 0) {
        text_coloured(p.hosting != 0 ? th.good : th.text, T(p.hosting != 0 ? "Hosting" : "In lobby"));
        // The hover test applies to the "Hosting" or "In lobby" text just drawn, so it has to
        // follow that item directly.
        if (p.lobby_title[0] != '\0' && ImGui::IsItemHovered()) {
          char title[96];
          emoji_display(p.lobby_title, title, sizeof title);
          ImGui::BeginTooltip();
          draw_host_text(title);
          ImGui::EndTooltip();
        }
      } else {
        text_coloured(th.text_dim, T("Browsing"));
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
}

// Clears a "Connecting" status once connected, or replaces it when the attempt has ended without
// success. Other status texts are left alone, so an error message is not overwritten.
void connection_status(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t) {
  // The length of "Connecting" without a terminator, so any text that begins with the word
  // matches, whatever comes after it.
  constexpr size_t kConnectingPrefix = 10;
  const bool starts_connecting = std::strncmp(m->netplay_status, "Connecting", kConnectingPrefix) == 0;
  if (t->is_connected != nullptr && t->is_connected(t->user_data) != 0) {
    if (starts_connecting) m->netplay_status[0] = '\0';
  } else if ((t->is_connecting == nullptr || t->is_connecting(t->user_data) == 0) && m->online_page_open &&
             starts_connecting) {
    launcher_text::copy(m->netplay_status, "Could not reach lobby server.");
  }
}

}  // namespace

// The state work comes before the drawing: first-time settings, the name prompt, the connection,
// the poll, then errors and a ready match. The layout below is therefore built from this frame's
// values.
void draw_netplay(LauncherModel* m, const LauncherTheme& th) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  np_view_combo(m);
  if (!s_network_settings_loaded) {
    s_network_settings_loaded = true;
    // The saved server address is handed over here, ahead of the connect call further down in the
    // same frame.
    if (np_load_network_settings(m) && m->lobby_url[0] != '\0' && t->set_lobby_server_url != nullptr)
      t->set_lobby_server_url(t->user_data, m->lobby_url);
    np_refresh_host_ip(m);
  }
  // name_prompted keeps the modal from reopening on each frame while the name is empty. Cancelling
  // without a name clears it again.
  if (np_effective_name(m)[0] == '\0' && !m->np.name_modal_open && !m->np.name_prompted) {
    m->np.name_prompted = true;
    launcher_text::copy(m->name_edit, np_effective_name(m));
    m->np.name_error[0] = '\0';
    m->np.name_modal_open = true;
  }
  if (!m->online_page_open) {
    np_connect_and_list(m);
    // The index belonged to the earlier list, so it must not select a row in the new one.
    m->np.selected_lobby = -1;
  }
  if (t->poll != nullptr) t->poll(t->user_data);
  // Runs right after the poll, so an error the poll raised is already in the status line when the
  // lobby area is drawn.
  np_ingest_last_error(m, t);
  // Asked on each frame, which is how guests launch and how a host waiting at "Starting match…"
  // does. An attempt that failed on its mods is repeated while the match stays ready.
  if (t->match_ready != nullptr && t->match_ready(t->user_data) != 0) np_try_launch(m);
  connection_status(m, t);

  const float w = ImGui::GetContentRegionAvail().x;
  const float h = ImGui::GetContentRegionAvail().y;
  const bool online = m->np.netplay_mode != kLanMode;
  // The list needs 880 pixels in total. At exactly that width the lobbies keep 880 - 300 - 20 =
  // 560.
  const bool players = online && t->online_player_count != nullptr && t->online_player_at != nullptr && w >= kPlayersMinWidth;
  // All the chat entries and a live connection are required, so the chat disappears when the
  // connection drops.
  const bool chat = online && t->server_chat_count != nullptr && t->server_chat_send != nullptr &&
                    t->server_chat_line != nullptr && t->is_connected != nullptr && t->is_connected(t->user_data) != 0;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float gap = std::max(10.0f, 2 * spacing);
  // With a height of 600 and a spacing of 8, the gap is 16 and the lobbies get 600 - 230 - 16 - 2
  // = 352. At 430 or less the value is 0, which BeginChild takes as all the remaining height.
  const float lobby_h = chat && h > kChatMinHeight ? h - kChatH - gap - 2 : 0;
  lobby_area(m, th, t, ImVec2(players ? w - kPlayersPanelW - kPanelGap : 0, lobby_h));
  if (players) {
    ImGui::SameLine(0, kPanelGap);
    // When the lobby height was 0, the real height is read from the lobby child, which is still
    // the last item at this point.
    players_panel(m, th, t, lobby_h > 0 ? lobby_h : ImGui::GetItemRectSize().y);
  }
  if (chat) {
    // ImGui adds its own spacing before and after this item, so only the rest of the gap is
    // filled: a spacing of 4 gives a gap of 10 and a dummy of 2.
    ImGui::Dummy(ImVec2(0, std::max(0.0f, gap - 2 * spacing)));
    ImGui::BeginChild("netplay_server_chat", ImVec2(0, kChatH), false);
    // Gives the shared chat panel the server chat's entries. The input text, stamp and focus flag
    // passed below live in the model, so they persist between frames.
    const ChatPanelIo io{t->user_data, t->server_chat_count, t->server_chat_send, t->server_chat_line};
    draw_chat_panel(m, th, io, "server_chat", "SERVER CHAT",
                    "Everyone online for this game sees this — no history, only what is said while you are here.",
                    "Message everyone playing this game…", "Server chat is not available right now.",
                    m->np.server_chat_input, &m->np.server_chat_stamp, &m->np.server_chat_focus);
    ImGui::EndChild();
  }
}
