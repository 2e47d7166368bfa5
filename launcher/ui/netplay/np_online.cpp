// Routines of the online page that other netplay views share: connect and list, join the
// selected row, the host's error keys, the block-list push and the host address list.
#include <cstring>

#include "launcher/core/launcher_text.h"
#include "launcher/online/launcher_udp_port.h"
#include "launcher/online/vantro_moderation.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

constexpr size_t kBindBytes = 64;
constexpr size_t kBlockListBytes = 10496;

struct ErrorText {
  const char* key;
  const char* text;
};
// Keys whose message goes to netplay_status as is.
constexpr ErrorText kErrorTexts[] = {
    {"password_invalid", "That password can't be used. Use a shorter one without control characters."},
    {"need_players", "Need two players before starting."},
    {"missing_endpoints", "Peer connection info missing — have guests rejoin, then retry Play."},
    {"relay_unavailable",
     "Lobby UDP SFU is unavailable. Fix INPUT_RELAY_* on the lobby server (online matches require it)."},
    {"host_slot_fixed", "Host stays in seat 1. Rearrange guests among the other seats."},
    {"not_host", "Only the host can start the match."},
    {"not_all_ready", "Lobby server is outdated (ready gate). Retry Play, or redeploy vantro-net-server main."},
    {"connect_timeout_ice", "Online connection timed out. Allow the game through your firewall, then rejoin and retry."},
    {"connect_timeout_lan",
     "LAN connection timed out. Check the address, firewall, and that both players are still in the lobby."},
    {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
    {"transport_unavailable", "Online transport could not start. This build must include ICE/NAT traversal."},
    {"netplay_start_failed", "Netplay could not start. Check the log and retry."},
    {"disc_mismatch", "Disc dump does not match the host (TOC / tracks). Mount the same supported .cue dump."},
    {"version_mismatch", "Game version does not match the lobby."},
    {"game_mismatch", "This lobby is for a different game."},
    {"peer_needs_mods",
     "Cannot start yet: a player is missing mods this lobby uses. Open Mods to see who, or turn the mod off."},
    {"need_mods", "This lobby needs mods you do not have. Open Mods to see which, install them, then join again."},
    {"mod_offer_too_large", "Too many mods installed to announce to the lobby. Remove some and try again."},
};

// Whether the last np_push_blocks call saw a connection, and the list it last sent. Together they
// limit sending to new connections and changed lists.
bool s_was_connected = false;
char s_last[kBlockListBytes];

// A table without is_connected counts as not connected. The table itself must not be null.
bool connected(const VantroLauncherCNetplayCallbacks* t) { return t->is_connected != nullptr && t->is_connected(t->user_data) != 0; }

void set_status(LauncherModel* m, const char* text) { launcher_text::copy(m->netplay_status, text); }

}  // namespace

// Sends the saved name, connects unless a connection exists or is being made, and asks for the
// lobby list. draw_netplay calls this while online_page_open is false.
void np_connect_and_list(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  // The name goes out before connect is called. An empty one is not sent.
  if (t->set_player_name != nullptr && m->settings.netplay_name[0] != '\0') t->set_player_name(t->user_data, m->settings.netplay_name);
  const bool c = connected(t);
  if (!c) {
    const bool connecting = t->is_connecting != nullptr && t->is_connecting(t->user_data) != 0;
    if (!connecting && t->connect != nullptr) t->connect(t->user_data);
  }
  if (t->refresh_lobbies != nullptr) {
    t->refresh_lobbies(t->user_data);
    // Marks the request as made, which stops draw_netplay from coming back here each frame and
    // lets connection_status report a failed connection.
    m->online_page_open = true;
  }
  if (!c) set_status(m, "Connecting to lobby server…");
}

// Records what later views need about the lobby just joined: whether its id is a LAN address, and
// its seat count. A row with 4 players gives 4 seats; a row with 0 or 1 falls back to the model's
// own max_players, clamped.
void np_note_joined(LauncherModel* m, const VantroLauncherCNetplayLobby& row) {
  m->np.in_lan_lobby = np_lan_address(row.id, m->np.lan_lobby_address, sizeof m->np.lan_lobby_address);
  if (!m->np.in_lan_lobby) m->np.lan_lobby_address[0] = '\0';
  m->lobby_seats = row.max_players > 1 ? row.max_players : np_clamp_players(m->max_players);
}

void np_join_selected(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  // -1 is the cleared selection that draw_netplay sets when it lists again.
  if (m->np.selected_lobby < 0) {
    set_status(m, "Select a lobby from the server list.");
    return;
  }
  VantroLauncherCNetplayLobby row;
  std::memset(&row, 0, sizeof row);
  // The row is fetched afresh by index, because the list may have changed since it was drawn. A
  // zero return means there is no such row now.
  if (t->lobby_at == nullptr || t->lobby_at(t->user_data, m->np.selected_lobby, &row) == 0) {
    set_status(m, "Selected lobby is no longer available.");
    return;
  }
  row.id[sizeof row.id - 1] = '\0';
  // A locked lobby is not joined here. The password prompt is opened with an empty field and this
  // call ends.
  if (row.locked != 0) {
    m->np.join_password[0] = '\0';
    m->np.join_password_open = true;
    return;
  }
  if (t->join_lobby == nullptr) return;
  char bind[kBindBytes];
  // Fills in the local UDP address the guest will use, which has to exist before the join request.
  // Nonzero means that none could be prepared.
  if (launcher_udp_prepare_guest_bind(bind, sizeof bind) != 0) {
    set_status(m, "No free UDP port near 7778. Try again.");
    return;
  }
  const int rc = t->join_lobby(t->user_data, &row, "", bind);
  // -3 gets its own text about the address; the other nonzero codes share one general message.
  if (rc == -3) {
    set_status(m, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  } else if (rc != 0) {
    set_status(m, "Could not join lobby.");
  } else {
    // Done only after a join that returned 0, so a failed attempt does not change the recorded
    // lobby.
    np_note_joined(m, row);
  }
}

// Takes one error key from the host and turns it into a status line or a reopened modal, then
// clears it so the next frame does not show it again.
void np_ingest_last_error(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t) {
  if (t == nullptr || t->last_error == nullptr) return;
  const char* key = t->last_error(t->user_data);
  if (key == nullptr || key[0] == '\0') return;
  if (std::strcmp(key, "name_rejected") == 0) {
    launcher_text::copy(m->np.name_error, "That name can't be used. Please pick another one.");
    // Emptying the saved name keeps np_connect_and_list from sending the rejected one again.
    m->settings.netplay_name[0] = '\0';
    // Setting both flags keeps draw_netplay from opening its first-visit prompt, which would wipe
    // the message just stored in name_error.
    m->np.name_modal_open = m->np.name_prompted = true;
  } else if (std::strcmp(key, "lobby_name_rejected") == 0) {
    launcher_text::copy(m->np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
    m->np.host_modal_open = true;
  } else if (std::strcmp(key, "cooldown") == 0) {
    // The matchmaking reason comes from a separate entry; a missing or empty one is replaced by a
    // fixed text.
    const char* why = t->automatch_error != nullptr ? t->automatch_error(t->user_data) : nullptr;
    launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Matchmaking: %s",
                          why != nullptr && why[0] != '\0' ? why : "Cooldown For Declining");
  } else {
    // A key in the table shows its prepared message. An unlisted one such as "abc" is shown raw as
    // "Lobby error: abc".
    const ErrorText* known = nullptr;
    for (const ErrorText& e : kErrorTexts)
      if (std::strcmp(key, e.key) == 0) known = &e;
    if (known != nullptr) set_status(m, known->text);
    else launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Lobby error: %s", key);
  }
  // Comes last because key is still read above, in comparisons and in the fallback message.
  if (t->clear_last_error != nullptr) t->clear_last_error(t->user_data);
}

// Called on each frame that draws the lobby area. It reads the block list each time but passes it
// on only after a new connection or a change.
void np_push_blocks(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr || t->set_blocked_list == nullptr) return;
  char list[kBlockListBytes];
  // Starts as an empty string so the buffer is a valid list even if nothing is written into it.
  list[0] = '\0';
  vantro_moderation_blocked_list(list, sizeof list);
  list[sizeof list - 1] = '\0';
  if (!connected(t)) {
    // Forgetting the connection makes the next one receive the list even when its text has not
    // changed.
    s_was_connected = false;
    return;
  }
  if (s_was_connected && std::strcmp(list, s_last) == 0) return;
  s_was_connected = true;
  launcher_text::copy(s_last, list);
  t->set_blocked_list(t->user_data, list);
}

// Rebuilds the list of addresses a host can give out, then picks the one to show: the preferred
// address if it is still present, otherwise the first found.
void np_refresh_host_ip(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  LauncherNetplayState& np = m->np;
  np.host_address_count = 0;
  // An address already in the list is dropped, so the first label wins. If the host reports one
  // address as both "Wi-Fi" and "VPN", it is listed once as "Wi-Fi".
  const auto add = [&](const char* address, const char* label) {
    for (int i = 0; i < np.host_address_count; ++i)
      if (std::strcmp(np.host_address[i], address) == 0) return;
    launcher_text::copy(np.host_address[np.host_address_count], address);
    launcher_text::copy(np.host_address_label[np.host_address_count], label);
    ++np.host_address_count;
  };
  // Each pass adds at most one entry, so the count cannot exceed LAUNCHER_NETPLAY_HOST_ADDRESSES.
  for (int i = 0; t->host_address_at != nullptr && i < LAUNCHER_NETPLAY_HOST_ADDRESSES; ++i) {
    VantroLauncherCNetplayHostAddress rec;
    std::memset(&rec, 0, sizeof rec);
    // The first index the host does not fill ends the list, whereas an entry with an empty address
    // is only skipped.
    if (t->host_address_at(t->user_data, i, &rec) == 0) break;
    rec.address[sizeof rec.address - 1] = rec.label[sizeof rec.label - 1] = '\0';
    if (rec.address[0] != '\0') add(rec.address, rec.label);
  }
  // The single local address is a fallback, asked for only when the list above produced nothing.
  if (np.host_address_count == 0 && t->local_address != nullptr) {
    char address[64] = {};
    if (t->local_address(t->user_data, address, sizeof address) != 0) {
      address[sizeof address - 1] = '\0';
      if (address[0] != '\0') add(address, "Local network");
    }
  }
  // preferred_ip is left untouched here, so the earlier choice is used again once addresses
  // return.
  if (np.host_address_count == 0) {
    launcher_text::copy(m->host_ip, "Unavailable");
    return;
  }
  // With no preference yet, the address already shown is looked for. If neither is in the new
  // list, chosen stays 0 and the first address is taken.
  const char* want = np.preferred_ip[0] != '\0' ? np.preferred_ip : m->host_ip;
  int chosen = 0;
  for (int i = 0; i < np.host_address_count; ++i)
    if (std::strcmp(np.host_address[i], want) == 0) {
      chosen = i;
      break;
    }
  launcher_text::copy(m->host_ip, np.host_address[chosen]);
  // The address picked becomes the new preference, including when the first one replaced an
  // address that has gone.
  launcher_text::copy(np.preferred_ip, np.host_address[chosen]);
}
