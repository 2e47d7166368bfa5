// The netplay state of a new model: match defaults, the name and lobby server the host table
// suggests, and a lobby the host reports as already joined (the launcher reopened from a match).
#include "launcher/core/launcher_model_init_internal.h"
#include "launcher/core/launcher_netplay_table.h"
#include "launcher/core/launcher_text.h"

namespace {

constexpr int kOnlineView = 3;
// Delay and prediction until the lobby or the match start chooses them: rollback's floor delay,
// and prediction four frames ahead of it.
constexpr int kDefaultDelay = 3, kDefaultPrediction = 7;
// A lobby has at least two seats; a table that reports fewer gets the lobby default.
constexpr int kMinLobbySeats = 2;

}  // namespace

namespace launcher_init {

void netplay_start(LauncherModel* m, const VantroLauncherCConfig* c) {
  LauncherNetplayState& np = m->np;
  np.selected_lobby = -1;
  np.match_input_delay = kDefaultDelay;
  np.match_input_prediction = kDefaultPrediction;
  np.match_rollback = true;
  const VantroLauncherCNetplayCallbacks* t = m->netplay_enabled ? m->netplay : nullptr;
  if (t == nullptr) return;
  VantroLauncherCSettings& s = m->settings;
  if (s.netplay_name[0] == '\0' && t->default_player_name != nullptr)
    launcher_text::copy(s.netplay_name, t->default_player_name(t->user_data));
  launcher_text::copy(m->name_edit, s.netplay_name);
  if (s.netplay_name[0] != '\0') launcher_text::format(m->lobby_name, sizeof m->lobby_name, "%s's Lobby", s.netplay_name);
  if (t->lobby_server_url != nullptr) launcher_text::copy(m->lobby_url, t->lobby_server_url(t->user_data));
  if (c == nullptr || c->netplay_return_to_lobby == 0) return;
  // Back from a match: the online page opens already entered (it does not ask for the lobby list
  // again); the lobby switch moves on into the lobby on the first frame.
  m->view = kOnlineView;
  m->online_page_open = true;
  if (t->is_connected == nullptr || t->is_connected(t->user_data) == 0) return;
  if (c->netplay_lan_address != nullptr && c->netplay_lan_address[0] != '\0') {
    launcher_text::copy(np.lan_lobby_address, c->netplay_lan_address);
    np.in_lan_lobby = true;
  }
  if (t->rollback_enabled != nullptr) np.match_rollback = t->rollback_enabled(t->user_data) != 0;
  if (t->lobby_seat_count != nullptr) {
    const int seats = t->lobby_seat_count(t->user_data);
    m->lobby_seats = seats < kMinLobbySeats ? kDefaultLobbySeats : seats;
  }
}

}  // namespace launcher_init
