// Gates, limits and clamps of the netplay views, and the lobby snapshot.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "launcher/core/launcher_model.h"
#include "launcher/core/launcher_text.h"
#include "launcher/ui/netplay/np_logic.h"

namespace {

// Holds the netplay rules that need no drawing: checks on typed addresses and ports, clamps, the
// choice of delay and prediction, and the snapshot of the lobby. Most are small functions of their
// arguments. The exception is np_lobby_snapshot, which gathers seats, spectators and readiness
// from the callback table and also remembers the reported seat count in the model. Callbacks in
// the table may be null, and each one used has a fallback.
constexpr char kLanPrefix[] = "lan:";
constexpr size_t kLanPrefixLen = sizeof kLanPrefix - 1;
constexpr long kMaxPort = 65535;
constexpr int kMaxPortDigits = 15;
// Delay-sync covers one round trip at 60 Hz (33 ms a frame, rounded up) plus a jitter pad.
constexpr int kFrameMs = 33, kJitterPad = 3, kNoLatencyDelay = 4;

// Rollback delay steps by the largest peer latency: { below this many ms, delay }.
struct DelayStep {
  int below_ms;
  int delay;
};
// Must stay sorted by below_ms, since the first step that fits wins. The bound itself belongs to
// the next step: 79 ms gives 4 and 80 ms gives 6.
constexpr DelayStep kRollbackSteps[] = {
    {50, 3}, {80, 4}, {120, 6}, {160, 7}, {200, 8}, {260, 9},
};
constexpr int kRollbackTopDelay = 10;
constexpr int kPredictionLead = 4;

}  // namespace

// Even with netplay on, the stored table may be null, so callers have to test the result.
const VantroLauncherCNetplayCallbacks* np_table(const LauncherModel* m) {
  return m != nullptr && m->netplay_enabled ? m->netplay : nullptr;
}

bool np_lan_address(const char* id, char* out, size_t size) {
  if (id == nullptr || std::strncmp(id, kLanPrefix, kLanPrefixLen) != 0) return false;
  // A null out turns the call into a pure test of the prefix.
  if (out != nullptr) launcher_text::copy(out, size, id + kLanPrefixLen);
  return true;
}

bool np_port_valid(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  long value = 0;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] < '0' || text[i] > '9' || i >= kMaxPortDigits) return false;
    value = value * 10 + (text[i] - '0');
  }
  // The range is checked on the value, not on the text: "0" passes the digit loop and is refused
  // here, while "0080" counts as 80.
  return value >= 1 && value <= kMaxPort;
}

bool np_host_ip_usable(const char* ip) {
  return ip != nullptr && ip[0] != '\0' && std::strcmp(ip, "Unavailable") != 0 && std::strcmp(ip, "Detecting...") != 0;
}

bool np_create_lobby_enabled(const LauncherModel* m) {
  return np_port_valid(m->host_port) && np_host_ip_usable(m->host_ip) && launcher_model_netplay_disc_ok(m) != 0;
}

bool np_join_direct_enabled(const char* ip, const char* port) { return ip != nullptr && ip[0] != '\0' && np_port_valid(port); }

int np_clamp_players(int players) { return std::clamp(players, 2, kNpMaxSeats); }

int np_player_limit(int player_count) { return player_count < 2 ? 2 : std::min(player_count, kNpMaxSeats); }

int np_clamp_delay(int frames) { return std::clamp(frames, kNpMinDelay, kNpMaxDelay); }

int np_clamp_prediction(int frames) { return std::clamp(frames, kNpMinPrediction, kNpMaxPrediction); }

int np_auto_delay(int latency_ms, bool rollback) {
  if (!rollback) {
    if (latency_ms <= 0) return kNoLatencyDelay;
    // Adding kFrameMs - 1 before dividing rounds up: 100 ms gives 132 / 33 = 4 frames, plus 3
    // makes 7. From 529 ms on, the result stays at the maximum of 20.
    return std::min((latency_ms + kFrameMs - 1) / kFrameMs + kJitterPad, kNpMaxDelay);
  }
  for (const DelayStep& step : kRollbackSteps)
    if (latency_ms < step.below_ms) return step.delay;
  return kRollbackTopDelay;
}

// A delay of 4 gives 8 and a delay of 0 is first raised to 2, giving 6. From a delay of 12 the cap
// of 16 holds.
int np_auto_prediction(int delay) { return std::min(std::max(delay, kNpMinDelay) + kPredictionLead, kNpMaxPrediction); }

void np_queue_time(int seconds, char* out, size_t size) {
  // Negative times show as 0:00. Minutes are not split into hours, so 3600 seconds reads 60:00.
  seconds = std::max(seconds, 0);
  std::snprintf(out, size, "%d:%02d", seconds / 60, seconds % 60);
}

void np_lobby_snapshot(LauncherModel* m, const VantroLauncherCNetplayCallbacks* t, LobbySnapshot* s) {
  // Clears all counts, flags and names, which the code below relies on when it counts up and
  // appends. With a null table the caller gets an empty lobby.
  std::memset(s, 0, sizeof *s);
  if (t == nullptr) return;
  s->local_is_host = t->is_host != nullptr && t->is_host(t->user_data) != 0;
  const int n = t->member_count != nullptr ? t->member_count(t->user_data) : 0;
  const int reported = t->lobby_seat_count != nullptr ? t->lobby_seat_count(t->user_data) : 0;
  if (reported > 1) {
    // The model keeps the unclamped count for later calls where the table reports 1 or less. A
    // report of 12 is stored as 12, but the snapshot gets 8 seats.
    m->lobby_seats = reported;
    s->seat_count = std::min(reported, kNpMaxSeats);
  } else if (m->lobby_seats > 0) {
    s->seat_count = std::max(std::min(m->lobby_seats, kNpMaxSeats), 2);
  } else {
    s->seat_count = np_clamp_players(m->max_players);
  }
  if (t->spectators_enabled != nullptr && t->spectators_enabled(t->user_data) != 0) {
    const int capacity = t->spectator_capacity != nullptr ? t->spectator_capacity(t->user_data) : 0;
    s->spectator_slots = std::clamp(capacity, 0, kNpMaxSpectators);
    if (t->spectator_base != nullptr) s->spectator_first_seat = t->spectator_base(t->user_data, 0);
    // A first spectator seat below 1 is no usable base, so the spectator table is dropped, and the
    // slot check below then skips every spectator.
    if (s->spectator_first_seat < 1) s->spectator_slots = 0;
  }
  for (int i = 0; i < n && t->member_at != nullptr; ++i) {
    VantroLauncherCNetplayMember rec;
    std::memset(&rec, 0, sizeof rec);
    if (t->member_at(t->user_data, i, &rec) == 0) continue;
    rec.name[sizeof rec.name - 1] = '\0';
    const bool taken = rec.name[0] != '\0';
    if (rec.spectator != 0) {
      // Turns the lobby-wide seat into a row of the spectator table: with a base of 8, seat 9 is
      // row 1. If two records name the same seat, the later one stays.
      const int slot = rec.seat - s->spectator_first_seat;
      if (slot < 0 || slot >= s->spectator_slots) continue;
      s->spectator_members[slot] = rec;
      s->spectator_taken[slot] = taken;
    } else if (rec.seat >= 0 && rec.seat < kNpMaxSeats) {
      s->seat_members[rec.seat] = rec;
      s->seat_taken[rec.seat] = taken;
    }
  }
  for (int i = 0; i < s->seat_count; ++i) {
    if (!s->seat_taken[i]) continue;
    ++s->seated;
    const VantroLauncherCNetplayMember& rec = s->seat_members[i];
    // The host is never listed as not ready, whatever its ready flag says, but still counts as
    // seated.
    if (rec.ready != 0 || rec.lobby_host != 0) continue;
    const size_t used = std::strlen(s->not_ready_names);
    launcher_text::format(s->not_ready_names + used, sizeof s->not_ready_names - used, "%s%s",
                          s->not_ready_count > 0 ? ", " : "", rec.name);
    ++s->not_ready_count;
  }
  // Linking needs at least four seats. Lobby kind 1 settles it; otherwise link_mode_available
  // decides, and a missing callback means no link.
  if (s->seat_count > 3) {
    if (t->lobby_kind != nullptr && t->lobby_kind(t->user_data) == 1) s->link_lobby = true;
    else s->link_lobby = t->link_mode_available != nullptr && t->link_mode_available(t->user_data) != 0;
  }
}
