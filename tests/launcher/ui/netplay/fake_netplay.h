// A fake netplay host table standing in for the lobby server and the other players: scripted
// lobbies, members, chat, queues, sign-in, error keys and a session. It records every call and
// the thread it came from. Nothing here opens a socket.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launcher/core/launcher_netplay_table.h"

namespace netplay_test {

struct FakeNetplay {
  VantroLauncherCNetplayCallbacks table{};

  // Scripted answers.
  std::string server_url = "wss://lobby.test";
  std::string default_name;
  bool connected = true;
  bool connecting = false;
  std::vector<VantroLauncherCNetplayLobby> lobbies;
  std::vector<VantroLauncherCNetplayMember> members;
  std::vector<VantroLauncherCNetplayPlayer> players;
  std::vector<VantroLauncherCNetplayChatLine> server_chat, lobby_chat;
  std::vector<VantroLauncherCNetplayQueue> queues;
  std::vector<VantroLauncherCNetplayHostAddress> addresses;
  std::deque<std::string> error_keys;  // one key shown until cleared, then the next
  std::string automatch_error_text;
  int in_lobby = 0;
  int host = 0;
  int seat_count = 0;
  int spectators = 0, spectator_capacity = 0, spectator_base = 0;
  int host_may_spectate = 0;
  int join_rc = 0, create_rc = 0, start_rc = 0, move_rc = 0, seat_rc = 0, swap_rc = 0, send_rc = 0, report_rc = 0;
  int ready = 0;
  VantroLauncherCNetplaySession session{};
  int session_rc = 0;
  int sign_in = 0, sign_in_offered = 0;
  int automatch = 0, automatch_state = 0, queue_seconds = 0, queue_waiting = 0;
  int delay = 0, prediction = 0, rollback = 0;
  bool join_enters_lobby = false;  // a successful join makes in_lobby answer 1

  // What the launcher did.
  std::vector<std::string> calls;
  std::set<std::thread::id> threads;
  std::vector<std::string> joined_ids, join_passwords, created_passwords, created_endpoints, blocked_lists, sent_chat;
  std::vector<std::string> report_reasons;
  std::vector<std::pair<int, int>> moves;
  std::vector<int> seat_requests, swap_requests, delays_set, predictions_set, start_flags;

  FakeNetplay();
  void record(const char* name);
  int count(const std::string& name) const;
  // Helpers that fill records.
  static VantroLauncherCNetplayLobby lobby(const char* id, const char* name, int players, int max, int locked, int latency,
                                           const char* country);
  static VantroLauncherCNetplayMember member(int seat, const char* name, int is_self, int lobby_host, int latency);
};

// The fake behind a model's table pointer, for the code under test.
FakeNetplay* fake_of(void* user_data);

}  // namespace netplay_test
