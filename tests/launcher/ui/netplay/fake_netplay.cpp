// The fake netplay host table's entries: each records itself, then answers from the script.
#include "fake_netplay.h"

#include <algorithm>

namespace netplay_test {

namespace {

// Turns the table's opaque user pointer back into the fake. Every entry goes through this, so the
// pointer must be the one set in the constructor.
FakeNetplay* F(void* u) {
  return static_cast<FakeNetplay*>(u);
}

// Shared by the entries that hand out a row by index. It returns 1 after copying the row.
template <typename Record>
int fill(const std::vector<Record>& rows, int index, Record* out) {
  // A negative or too large index returns 0 and leaves *out as it was, so a caller must check the
  // result before reading the row.
  if (index < 0 || index >= static_cast<int>(rows.size())) return 0;
  *out = rows[static_cast<size_t>(index)];
  return 1;
}

// Copies at most size - 1 bytes and then terminates: "abcdef" into 4 bytes gives "abc". A size of
// 0 or less writes nothing, which also keeps size - 1 from wrapping around.
void copy(char* out, int size, const std::string& text) {
  if (size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The lambdas capture nothing, so they convert to the plain function pointers of the table, and
// all state comes in through u. Each one logs its name before answering, so refused or failed
// requests are logged as well.
void install(VantroLauncherCNetplayCallbacks& t) {
  // The pointer returned is into server_url itself, so it must not be kept across
  // set_lobby_server_url, which can replace the storage.
  t.lobby_server_url = [](void* u) { F(u)->record("lobby_server_url"); return F(u)->server_url.c_str(); };
  t.set_lobby_server_url = [](void* u, const char* url) { F(u)->record("set_lobby_server_url"); F(u)->server_url = url; };
  // Connecting only leaves a record. The test sets connected or connecting itself and so decides
  // when the connection comes up.
  t.connect = [](void* u) { F(u)->record("connect"); };
  t.is_connected = [](void* u) { F(u)->record("is_connected"); return F(u)->connected ? 1 : 0; };
  t.poll = [](void* u) { F(u)->record("poll"); };
  t.set_player_name = [](void* u, const char*) { F(u)->record("set_player_name"); };
  t.default_player_name = [](void* u) { F(u)->record("default_player_name"); return F(u)->default_name.c_str(); };
  t.refresh_lobbies = [](void* u) { F(u)->record("refresh_lobbies"); };
  t.lobby_count = [](void* u) { F(u)->record("lobby_count"); return static_cast<int>(F(u)->lobbies.size()); };
  t.lobby_at = [](void* u, int i, VantroLauncherCNetplayLobby* out) { F(u)->record("lobby_at"); return fill(F(u)->lobbies, i, out); };
  // Returns 1 whatever the size, even when the text was cut to fit.
  t.local_address = [](void* u, char* buf, int size) { F(u)->record("local_address"); copy(buf, size, "192.168.1.20"); return 1; };
  t.public_address = [](void* u, char* buf, int size) { F(u)->record("public_address"); copy(buf, size, "203.0.113.9"); return 1; };
  // The password and endpoint are noted before the outcome is decided, so a test can inspect a
  // failed attempt too. A null password is stored as "", which makes it look the same as an empty
  // one.
  t.create_lobby = [](void* u, const char*, char* endpoint, const char* password, void*, int, int) {
    FakeNetplay* f = F(u);
    f->record("create_lobby");
    f->created_passwords.push_back(password != nullptr ? password : "");
    f->created_endpoints.push_back(endpoint);
    // Only a create_rc of 0 enters the lobby; any other code is returned with in_lobby unchanged.
    if (f->create_rc == 0) f->in_lobby = 1;
    return f->create_rc;
  };
  t.join_lobby = [](void* u, const VantroLauncherCNetplayLobby* row, const char* password, const char*) {
    FakeNetplay* f = F(u);
    f->record("join_lobby");
    f->joined_ids.push_back(row->id);
    f->join_passwords.push_back(password != nullptr ? password : "");
    // Being accepted and being inside are scripted apart: with join_rc 0 and join_enters_lobby
    // false, the call succeeds but in_lobby stays as it was until the test changes it.
    if (f->join_rc == 0 && f->join_enters_lobby) f->in_lobby = 1;
    return f->join_rc;
  };
  // Only the flag is cleared; members and chat lines stay until the test changes them.
  t.leave_lobby = [](void* u) { F(u)->record("leave_lobby"); F(u)->in_lobby = 0; };
  t.in_lobby = [](void* u) { F(u)->record("in_lobby"); return F(u)->in_lobby; };
  t.is_host = [](void* u) { F(u)->record("is_host"); return F(u)->host; };
  t.member_count = [](void* u) { F(u)->record("member_count"); return static_cast<int>(F(u)->members.size()); };
  t.member_at = [](void* u, int i, VantroLauncherCNetplayMember* out) { F(u)->record("member_at"); return fill(F(u)->members, i, out); };
  // Notes the pair and returns move_rc without reordering members, so a test that wants the new
  // order has to set it.
  t.move_member = [](void* u, int from, int to) { F(u)->record("move_member"); F(u)->moves.emplace_back(from, to); return F(u)->move_rc; };
  t.set_start_flag = [](void* u, int flag) { F(u)->record("set_start_flag"); F(u)->start_flags.push_back(flag); };
  // Starting does not make the match ready. The test sets ready on its own, which leaves room for
  // frames in between.
  t.start_match = [](void* u, void*) { F(u)->record("start_match"); return F(u)->start_rc; };
  t.match_ready = [](void* u) { F(u)->record("match_ready"); return F(u)->ready; };
  // Taking the session clears ready, so match_ready answers 0 afterwards and the same match isn't
  // picked up twice.
  t.session_taken = [](void* u) { F(u)->record("session_taken"); F(u)->ready = 0; };
  // The record is written even when session_rc reports a failure, so the return code alone tells
  // the caller whether to use it.
  t.session = [](void* u, VantroLauncherCNetplaySession* out) { F(u)->record("session"); *out = F(u)->session; return F(u)->session_rc; };
  t.host_address_at = [](void* u, int i, VantroLauncherCNetplayHostAddress* out) { F(u)->record("host_address_at"); return fill(F(u)->addresses, i, out); };
  t.kick_member = [](void* u, int) { F(u)->record("kick_member"); };
  // Shows the oldest queued key without removing it, or "" when there is none. The pointer belongs
  // to that queue entry and ends with the next clear_last_error.
  t.last_error = [](void* u) { F(u)->record("last_error"); return F(u)->error_keys.empty() ? "" : F(u)->error_keys.front().c_str(); };
  // Drops one key per call: with two queued, the second shows up after the first is cleared. The
  // check matters because popping an empty queue is undefined.
  t.clear_last_error = [](void* u) {
    F(u)->record("clear_last_error");
    if (!F(u)->error_keys.empty()) F(u)->error_keys.pop_front();
  };
  t.input_delay = [](void* u) { F(u)->record("input_delay"); return F(u)->delay; };
  // Keeps both the history and the current value, unclamped, so the next input_delay reads back
  // exactly what was set.
  t.set_input_delay = [](void* u, int v) { F(u)->record("set_input_delay"); F(u)->delays_set.push_back(v); F(u)->delay = v; };
  t.lobby_seat_count = [](void* u) { F(u)->record("lobby_seat_count"); return F(u)->seat_count; };
  t.rollback_enabled = [](void* u) { F(u)->record("rollback_enabled"); return F(u)->rollback; };
  t.set_rollback_enabled = [](void* u, int v) { F(u)->record("set_rollback_enabled"); F(u)->rollback = v; };
  t.input_prediction = [](void* u) { F(u)->record("input_prediction"); return F(u)->prediction; };
  t.set_input_prediction = [](void* u, int v) { F(u)->record("set_input_prediction"); F(u)->predictions_set.push_back(v); F(u)->prediction = v; };
  t.is_connecting = [](void* u) { F(u)->record("is_connecting"); return F(u)->connecting ? 1 : 0; };
  // Logs the wanted seat and returns seat_rc; the member rows keep their seats.
  t.request_seat = [](void* u, int seat) { F(u)->record("request_seat"); F(u)->seat_requests.push_back(seat); return F(u)->seat_rc; };
  t.request_swap = [](void* u, int seat) { F(u)->record("request_swap"); F(u)->swap_requests.push_back(seat); return F(u)->swap_rc; };
  t.spectators_enabled = [](void* u) { F(u)->record("spectators_enabled"); return F(u)->spectators; };
  t.spectator_capacity = [](void* u) { F(u)->record("spectator_capacity"); return F(u)->spectator_capacity; };
  t.spectator_base = [](void* u, int) { F(u)->record("spectator_base"); return F(u)->spectator_base; };
  t.lobby_chat_count = [](void* u) { F(u)->record("lobby_chat_count"); return static_cast<int>(F(u)->lobby_chat.size()); };
  // Lobby and server chat share sent_chat and send_rc, so the call log tells which one was used.
  // The text is not added to lobby_chat, so a sent line does not come back by itself.
  t.lobby_chat_send = [](void* u, const char* text) { F(u)->record("lobby_chat_send"); F(u)->sent_chat.push_back(text); return F(u)->send_rc; };
  t.lobby_chat_line = [](void* u, int i, VantroLauncherCNetplayChatLine* out) { F(u)->record("lobby_chat_line"); return fill(F(u)->lobby_chat, i, out); };
  t.host_may_spectate = [](void* u) { F(u)->record("host_may_spectate"); return F(u)->host_may_spectate; };
  t.online_player_count = [](void* u) { F(u)->record("online_player_count"); return static_cast<int>(F(u)->players.size()); };
  t.online_player_at = [](void* u, int i, VantroLauncherCNetplayPlayer* out) { F(u)->record("online_player_at"); return fill(F(u)->players, i, out); };
  t.server_chat_count = [](void* u) { F(u)->record("server_chat_count"); return static_cast<int>(F(u)->server_chat.size()); };
  t.server_chat_send = [](void* u, const char* text) { F(u)->record("server_chat_send"); F(u)->sent_chat.push_back(text); return F(u)->send_rc; };
  t.server_chat_line = [](void* u, int i, VantroLauncherCNetplayChatLine* out) { F(u)->record("server_chat_line"); return fill(F(u)->server_chat, i, out); };
  t.sign_in_available = [](void* u) { F(u)->record("sign_in_available"); return F(u)->sign_in_offered; };
  // Reports success but leaves sign_in alone; the test moves the state forward.
  t.start_sign_in = [](void* u) { F(u)->record("start_sign_in"); return 0; };
  t.sign_in_state = [](void* u) { F(u)->record("sign_in_state"); return F(u)->sign_in; };
  // Keeps just the reason; the messages and the other arguments are dropped.
  t.report_message = [](void* u, const char* const*, int, const char* reason, const char*) {
    F(u)->record("report_message");
    F(u)->report_reasons.push_back(reason);
    return F(u)->report_rc;
  };
  t.set_blocked_list = [](void* u, const char* text) { F(u)->record("set_blocked_list"); F(u)->blocked_lists.push_back(text); };
  t.set_lobby_scope = [](void* u, int) { F(u)->record("set_lobby_scope"); };
  t.automatch_available = [](void* u) { F(u)->record("automatch_available"); return F(u)->automatch; };
  t.queue_count = [](void* u) { F(u)->record("queue_count"); return static_cast<int>(F(u)->queues.size()); };
  t.queue_at = [](void* u, int i, VantroLauncherCNetplayQueue* out) { F(u)->record("queue_at"); return fill(F(u)->queues, i, out); };
  // Any queue name is accepted and sets the state to 1; leave_queue puts it back to 0. Other
  // states have to be set by the test.
  t.join_queue = [](void* u, const char*) { F(u)->record("join_queue"); F(u)->automatch_state = 1; return 0; };
  t.leave_queue = [](void* u) { F(u)->record("leave_queue"); F(u)->automatch_state = 0; };
  t.automatch_state = [](void* u) { F(u)->record("automatch_state"); return F(u)->automatch_state; };
  t.queue_seconds = [](void* u) { F(u)->record("queue_seconds"); return F(u)->queue_seconds; };
  t.queue_waiting = [](void* u) { F(u)->record("queue_waiting"); return F(u)->queue_waiting; };
  t.automatch_error = [](void* u) { F(u)->record("automatch_error"); return F(u)->automatch_error_text.c_str(); };
}

}  // namespace

FakeNetplay::FakeNetplay() {
  // The table holds this object's address, so it is usable only while the fake lives and stays in
  // place.
  table.user_data = this;
  install(table);
}

void FakeNetplay::record(const char* name) {
  calls.emplace_back(name);
  // The set keeps each calling thread once, which lets a test check where the calls came from.
  threads.insert(std::this_thread::get_id());
}

// Counts exact names, so "lobby_chat" does not count "lobby_chat_send".
int FakeNetplay::count(const std::string& name) const { return static_cast<int>(std::count(calls.begin(), calls.end(), name)); }

// Builds a row for lobbies. Strings too long for their fields are cut, and fields not listed here
// stay zero.
VantroLauncherCNetplayLobby FakeNetplay::lobby(const char* id, const char* name, int players, int max, int locked, int latency,
                                               const char* country) {
  VantroLauncherCNetplayLobby row{};
  copy(row.id, sizeof row.id, id);
  copy(row.name, sizeof row.name, name);
  row.players = players;
  row.max_players = max;
  row.locked = locked;
  row.latency_ms = latency;
  copy(row.country, sizeof row.country, country);
  return row;
}

// The seat is stored as given and is independent of the row's position in members, so the two can
// differ in a test.
VantroLauncherCNetplayMember FakeNetplay::member(int seat, const char* name, int is_self, int lobby_host, int latency) {
  VantroLauncherCNetplayMember m{};
  m.seat = seat;
  copy(m.name, sizeof m.name, name);
  m.is_self = is_self;
  m.lobby_host = lobby_host;
  m.latency_ms = latency;
  return m;
}

// Gives other files access to F, which is local to this one because of its unnamed namespace.
FakeNetplay* fake_of(void* user_data) { return F(user_data); }

}  // namespace netplay_test
