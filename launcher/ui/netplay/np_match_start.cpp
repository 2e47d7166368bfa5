// Starting a netplay match: the host's PLAY chooses input delay and prediction from the peers'
// latencies and asks the host table to start; every member then takes the started match's
// session, applies the lobby's mods and ends the launcher with Play.
#include <algorithm>
#include <cstring>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_match_mods.h"
#include "launcher/ui/netplay/np_views.h"

namespace {

constexpr int kPlayResult = 1;

// Scans the member list for the highest latency among the other players, skipping this player's
// own row and rows the table does not fill. Peers at 40 and 90 ms give 90. With no peers, or a
// table lacking either member entry, the result is 0, and a negative latency never lowers it.
int largest_peer_latency(const VantroLauncherCNetplayCallbacks* t) {
  if (t->member_count == nullptr || t->member_at == nullptr) return 0;
  int largest = 0;
  const int n = t->member_count(t->user_data);
  for (int i = 0; i < n; ++i) {
    VantroLauncherCNetplayMember rec;
    std::memset(&rec, 0, sizeof rec);
    if (t->member_at(t->user_data, i, &rec) == 0 || rec.is_self != 0) continue;
    largest = std::max(largest, rec.latency_ms);
  }
  return largest;
}

}  // namespace

// The order matters: the input delay is worked out from the latency and the rollback choice, the
// prediction is then worked out from that delay, and the table must hold all of them before
// start_match is called.
void np_start_match(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr) return;
  LauncherNetplayState& np = m->np;
  if (t->set_rollback_enabled != nullptr) t->set_rollback_enabled(t->user_data, np.match_rollback ? 1 : 0);
  const int latency = largest_peer_latency(t);
  // A manually chosen delay is left as it stands in np.match_input_delay, and the automatic
  // prediction below is then based on that manual value.
  if (!np.match_manual_delay && t->set_input_delay != nullptr) {
    np.match_input_delay = np_auto_delay(latency, np.match_rollback);
    t->set_input_delay(t->user_data, np.match_input_delay);
  }
  if (np.match_rollback && !np.match_manual_prediction && t->set_input_prediction != nullptr) {
    np.match_input_prediction = np_auto_prediction(np.match_input_delay);
    t->set_input_prediction(t->user_data, np.match_input_prediction);
  }
  if (t->set_start_flag != nullptr) {
    int flag = 1;
    // The query's answer is inverted: a nonzero reply sends flag 0 and a zero reply sends 1.
    // Without a query entry the flag is 1.
    if (t->start_flag_query != nullptr) flag = t->start_flag_query(t->user_data, 1) == 0 ? 1 : 0;
    t->set_start_flag(t->user_data, flag);
  }
  // start_match reports success with 0. A table without the entry is handled like a refused start.
  if (t->start_match == nullptr || t->start_match(t->user_data, &m->settings) != 0) {
    launcher_text::copy(m->netplay_status, "Could not start lobby (need at least two players, or server rejected start).");
    return;
  }
  m->netplay_status[0] = '\0';
  // If the match is ready at once the launch happens in this call. Otherwise draw_netplay asks
  // match_ready again each frame and calls np_try_launch from there.
  if (t->match_ready != nullptr && t->match_ready(t->user_data) != 0) np_try_launch(m);
  else launcher_text::copy(m->netplay_status, "Starting match…");
}

// Nothing in the settings or the result changes until the session has been read and the mods
// applied, so a return before that point leaves the launcher running.
void np_try_launch(LauncherModel* m) {
  const VantroLauncherCNetplayCallbacks* t = np_table(m);
  if (t == nullptr || t->session == nullptr) return;
  VantroLauncherCNetplaySession session;
  static_assert(sizeof session == VANTRO_NETPLAY_SESSION_BYTES);
  // The session is copied as raw bytes into settings.netplay_start below, so a size mismatch has
  // to stop the build.
  static_assert(sizeof session == sizeof m->settings.netplay_start);
  std::memset(&session, 0, sizeof session);
  if (t->session(t->user_data, &session) == 0 || session.valid == 0) return;
  const NpSessionMods mods = np_session_mods(m);
  // apply_for_session returns 0 for failure, unlike start_match. A null entry skips the step and
  // the launch goes on.
  if (mods.apply_for_session != nullptr && mods.apply_for_session(mods.user_data, launcher_model_rom_path(m)) == 0) {
    const char* why = mods.last_error != nullptr ? mods.last_error(mods.user_data) : nullptr;
    launcher_text::copy(m->mod_error, why != nullptr && why[0] != '\0' ? why : "The mod operation failed.");
    launcher_text::format(m->netplay_status, sizeof m->netplay_status, "Cannot start: %s", m->mod_error);
    return;  // the session stays with the host: the next ready frame tries again
  }
  // The session is copied before session_taken tells the host it was collected, and the result is
  // set last, once the settings are complete.
  std::memcpy(m->settings.netplay_start, &session, sizeof session);
  if (t->session_taken != nullptr) t->session_taken(t->user_data);
  m->result = kPlayResult;
}
