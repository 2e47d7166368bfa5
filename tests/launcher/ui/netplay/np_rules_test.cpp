// The netplay rules as plain functions: gates, clamps, start-of-match delays, error keys, the
// lobby snapshot, seat drops and the player name.
#include <gtest/gtest.h>

#include <string>

#include "launcher/core/launcher_model_init.h"
#include "launcher/ui/netplay/np_footer.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_room.h"
#include "launcher/ui/netplay/np_views.h"
#include "netplay_fixture.h"

namespace netplay_test {
namespace {

TEST(NetplayRules, PortsAndAddresses) {
  struct Case {
    const char* port;
    bool valid;
  };
  // The range is 1 to 65535, tested at both ends and just outside them. Leading zeros pass, but
  // each character must be a digit: "80a" fails although a lenient parser would read 80 from it.
  for (const Case& c : {Case{"0", false}, Case{"65536", false}, Case{"8a", false}, Case{"80a", false}, Case{"", false},
                        Case{"65535", true}, Case{"00080", true}, Case{"1", true}, Case{"-1", false}})
    EXPECT_EQ(np_port_valid(c.port), c.valid) << c.port;
  EXPECT_TRUE(np_join_direct_enabled("10.0.0.2", "00080"));
  EXPECT_FALSE(np_join_direct_enabled("", "7777"));
  // The texts shown while no address is known count as unusable, just like an empty field.
  for (const char* ip : {"", "Unavailable", "Detecting..."}) EXPECT_FALSE(np_host_ip_usable(ip)) << ip;
  // The buffer starts with other text, so the next check proves that the call wrote the address
  // into it.
  char address[96] = "unchanged";
  EXPECT_TRUE(np_lan_address("lan:127.0.0.1:7790", address, sizeof address));
  EXPECT_STREQ(address, "127.0.0.1:7790");
  // The prefix is matched by case: "LAN:" and "Lan:" do not make a LAN address, even with a good
  // endpoint behind them.
  EXPECT_FALSE(np_lan_address("LAN:127.0.0.1:7790", address, sizeof address));
  EXPECT_FALSE(np_lan_address("Lan:1.2.3.4:5", address, sizeof address));
  char host[64], port[16];
  // An endpoint without a port gets 7777.
  np_split_endpoint("192.168.1.5", host, sizeof host, port, sizeof port);
  EXPECT_STREQ(host, "192.168.1.5");
  EXPECT_STREQ(port, "7777");
  // The colons inside the brackets belong to the IPv6 address. Only the one after the closing
  // bracket splits off the port, and the brackets stay with the host.
  np_split_endpoint("[::1]:7790", host, sizeof host, port, sizeof port);
  EXPECT_STREQ(host, "[::1]");
  EXPECT_STREQ(port, "7790");
}

TEST(NetplayRules, LimitsClampsAndQueueTimes) {
  // The player limit is held between 2 and 8, and a count inside that range passes unchanged.
  EXPECT_EQ(np_player_limit(1), 2);
  EXPECT_EQ(np_player_limit(4), 4);
  EXPECT_EQ(np_player_limit(12), 8);
  // Delay is held between 2 and 20, and prediction between 2 and 16.
  EXPECT_EQ(np_clamp_delay(1), 2);
  EXPECT_EQ(np_clamp_delay(25), 20);
  EXPECT_EQ(np_clamp_prediction(40), 16);
  EXPECT_EQ(np_clamp_prediction(0), 2);
  char text[16];
  // Seconds are padded to two digits and minutes are not: 65 is one minute and 5 seconds, so
  // "1:05".
  np_queue_time(7, text, sizeof text);
  EXPECT_STREQ(text, "0:07");
  np_queue_time(65, text, sizeof text);
  EXPECT_STREQ(text, "1:05");
  // 708 is the smallest width that gets the wide footer. The drawn footer is tested at the same
  // pair of widths.
  EXPECT_TRUE(np_footer_wide(708));
  EXPECT_FALSE(np_footer_wide(707));
}

TEST(NetplayRules, DelayAndPredictionFromLatency) {
  struct Case {
    int latency;
    bool rollback;
    int delay;
  };
  // Without rollback 4 is the least, given for 0 and for a negative latency alike, and 700 stops
  // at 20. The rollback rows sit on both sides of the steps: 49 and 50 give 3 and 4, 159 and 160
  // give 7 and 8, 259 and 260 give 9 and 10.
  for (const Case& c : {Case{66, false, 5}, Case{700, false, 20}, Case{0, false, 4}, Case{-5, false, 4}, Case{66, true, 4},
                        Case{49, true, 3}, Case{50, true, 4}, Case{80, true, 6}, Case{159, true, 7}, Case{160, true, 8},
                        Case{259, true, 9}, Case{260, true, 10}})
    EXPECT_EQ(np_auto_delay(c.latency, c.rollback), c.delay) << c.latency << (c.rollback ? " rollback" : " delay-sync");
  // Prediction grows with the delay but stays in bounds: a delay of 4 gives 8, a delay of 1 still
  // gives 6, and 14 gives 16, the most that np_clamp_prediction allows.
  EXPECT_EQ(np_auto_prediction(4), 8);
  EXPECT_EQ(np_auto_prediction(1), 6);
  EXPECT_EQ(np_auto_prediction(14), 16);
}

TEST_F(NetplayTest, ErrorKeysGiveTheirTextAndOneClear) {
  struct Case {
    const char* key;
    const char* status;
  };
  // Known keys have fixed texts. An unknown one is shown as it came, so a new server key still
  // tells the player something. "cooldown" uses its built-in matchmaking wording here because the
  // fake has no automatch text yet.
  const Case cases[] = {
      {"need_players", "Need two players before starting."},
      {"not_host", "Only the host can start the match."},
      {"game_mismatch", "This lobby is for a different game."},
      {"peer_disconnected", "The other player stopped responding. Rejoin to retry."},
      {"something_new", "Lobby error: something_new"},
      {"cooldown", "Matchmaking: Cooldown For Declining"},
  };
  for (const Case& c : cases) {
    fake_.error_keys = {c.key};
    // The call log covers the whole test, so each case counts from where the last one ended.
    const int clears = fake_.count("clear_last_error");
    np_ingest_last_error(m(), &fake_.table);
    EXPECT_STREQ(m()->netplay_status, c.status) << c.key;
    EXPECT_EQ(fake_.count("clear_last_error"), clears + 1) << c.key;
    np_ingest_last_error(m(), &fake_.table);  // nothing pending: no second clear
    EXPECT_EQ(fake_.count("clear_last_error"), clears + 1) << c.key;
  }
  fake_.automatch_error_text = "Wait 30 s";
  // The key is the same as in the last case, but now the host has its own text, which replaces the
  // built-in wording.
  fake_.error_keys = {"cooldown"};
  np_ingest_last_error(m(), &fake_.table);
  EXPECT_STREQ(m()->netplay_status, "Matchmaking: Wait 30 s");
  std::snprintf(m()->settings.netplay_name, sizeof m()->settings.netplay_name, "Ann");
  // Each call takes one key, since the fake shows the second only once the first is cleared. The
  // first call empties the saved name and asks for a new one; the second opens the host modal with
  // its own error.
  fake_.error_keys = {"name_rejected", "lobby_name_rejected"};
  np_ingest_last_error(m(), &fake_.table);
  EXPECT_STREQ(m()->settings.netplay_name, "");
  EXPECT_TRUE(m()->np.name_modal_open && m()->np.name_prompted);
  EXPECT_STREQ(m()->np.name_error, "That name can't be used. Please pick another one.");
  np_ingest_last_error(m(), &fake_.table);
  EXPECT_TRUE(m()->np.host_modal_open);
  EXPECT_STREQ(m()->np.lobby_name_error, "That lobby name can't be used. Please rename the lobby.");
}

TEST_F(NetplayTest, JoiningMarksOnlyLowerCaseLanRowsAsLan) {
  // The first row states no maximum (0) and the second states 4, so the two joins show both
  // sources of the seat count.
  fake_.lobbies = {FakeNetplay::lobby("lan:127.0.0.1:7790", "Den", 1, 0, 0, -1, "US"),
                   FakeNetplay::lobby("LAN:127.0.0.1:7791", "Loud", 1, 4, 0, 20, "DE")};
  // 12 is above the largest lobby, so a row without a maximum ends at 8 seats.
  m()->max_players = 12;
  m()->np.selected_lobby = 0;
  np_join_selected(m());
  EXPECT_TRUE(m()->np.in_lan_lobby);
  EXPECT_STREQ(m()->np.lan_lobby_address, "127.0.0.1:7790");
  EXPECT_EQ(m()->lobby_seats, 8);  // max_players 0: the game's count, clamped
  // Joining an ordinary row right after a LAN one must clear both the flag and the address, or the
  // model would still count as being in the LAN lobby.
  m()->np.selected_lobby = 1;
  np_join_selected(m());
  EXPECT_FALSE(m()->np.in_lan_lobby);
  EXPECT_STREQ(m()->np.lan_lobby_address, "");
  EXPECT_EQ(m()->lobby_seats, 4);
  ASSERT_EQ(fake_.join_passwords.size(), 2u);
  EXPECT_EQ(fake_.join_passwords[0], "");
  // The same code gives a different text in Join Direct: here the row came from the list, so the
  // advice points back to the server list.
  fake_.join_rc = -3;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status, "No LAN/Direct IP lobby at that address. If the host is online, join from the server list.");
  // Only two rows exist, so index 5 lies past the end, as a selection can after the list shrinks.
  // It must be checked before the row is read.
  m()->np.selected_lobby = 5;
  np_join_selected(m());
  EXPECT_STREQ(m()->netplay_status, "Selected lobby is no longer available.");
  fake_.lobbies[0].locked = 1;
  m()->np.selected_lobby = 0;
  // The count is taken before the call because earlier joins in this test are already in the
  // record.
  const size_t joins = fake_.joined_ids.size();
  np_join_selected(m());
  EXPECT_TRUE(m()->np.join_password_open);
  EXPECT_EQ(fake_.joined_ids.size(), joins);  // the password prompt takes over
}

TEST_F(NetplayTest, BlockListOncePerConnection) {
  vantro_moderation_set("acct-1", "Troll", VANTRO_MOD_BLOCKED);
  np_push_blocks(m());
  // The list and the connection are unchanged, so the second push sends nothing.
  np_push_blocks(m());
  EXPECT_EQ(fake_.count("set_blocked_list"), 1);
  fake_.connected = false;
  // Although it sends nothing, this push is the one call made during the gap, and it is how the
  // drop gets noticed. Without it the next push would look like a repeat on the old connection.
  np_push_blocks(m());
  EXPECT_EQ(fake_.count("set_blocked_list"), 1);  // never while disconnected
  fake_.connected = true;
  np_push_blocks(m());
  EXPECT_EQ(fake_.count("set_blocked_list"), 2);  // again after the reconnect, unchanged
  vantro_moderation_set("acct-2", "Spam", VANTRO_MOD_BLOCKED);
  np_push_blocks(m());
  EXPECT_EQ(fake_.count("set_blocked_list"), 3);
  // A change sends the whole list again, ids joined by semicolons, and not just the new entry.
  EXPECT_EQ(fake_.blocked_lists.back(), "acct-1;acct-2");
}

TEST_F(NetplayTest, SnapshotSeatsSpectatorsAndNames) {
  fake_.seat_count = 1;
  m()->lobby_seats = 1;
  LobbySnapshot s;
  np_lobby_snapshot(m(), &fake_.table, &s);
  EXPECT_EQ(s.seat_count, 2);  // an answer of 1 is ignored; a remembered 1 becomes 2
  fake_.spectators = 1;
  fake_.spectator_capacity = 6;
  fake_.spectator_base = 8;
  // A spectator's slot is the seat minus the base: 11 - 8 = 3, the last of four slots. The next
  // one, seat 12, would be slot 4 and must be left out, not written past the end.
  VantroLauncherCNetplayMember watcher = FakeNetplay::member(11, "Eve", 0, 0, 10);
  watcher.spectator = 1;
  VantroLauncherCNetplayMember too_far = FakeNetplay::member(12, "Far", 0, 0, 10);
  too_far.spectator = 1;
  // Three names of 63 characters are 189 even before separators, more than the 160-byte field
  // holds. The cut leaves 159 characters and the closing null.
  const std::string long_name(63, 'n');
  // Seat 9 is beyond the four seats and is not marked as a spectator, so it must not count as
  // seated.
  fake_.members = {FakeNetplay::member(0, "Host", 1, 1, -1), FakeNetplay::member(1, long_name.c_str(), 0, 0, 30),
                   FakeNetplay::member(9, "Outside", 0, 0, 5), watcher, too_far};
  fake_.seat_count = 4;
  for (int seat = 2; seat < 4; ++seat) fake_.members.push_back(FakeNetplay::member(seat, long_name.c_str(), 0, 0, 40));
  np_lobby_snapshot(m(), &fake_.table, &s);
  EXPECT_EQ(s.spectator_slots, 4);  // capacity 6 cut to 4
  EXPECT_TRUE(s.spectator_taken[3]);
  EXPECT_EQ(s.seated, 4);
  // Seats 1, 2 and 3 are waited for. The host in seat 0 is not counted among those who are not
  // ready.
  EXPECT_EQ(s.not_ready_count, 3);
  EXPECT_EQ(std::string(s.not_ready_names).size(), 159u);  // three names joined, cut at 160 bytes
  // The snapshot also writes the seat count back to the model, where it is the remembered value
  // when the host gives no usable answer.
  EXPECT_EQ(m()->lobby_seats, 4);
  fake_.spectator_base = 0;
  np_lobby_snapshot(m(), &fake_.table, &s);
  EXPECT_EQ(s.spectator_slots, 0);  // base 0: no spectator table
}

// Drives drops between two tables: view 0 holds the seats and view 1 the spectators. Both views
// are made from the snapshot in s_, so build() has to run again whenever the fake's members or
// host flag change, or drop() works on the old room.
class Drops : public NetplayTest {
 protected:
  void build() {
    np_lobby_snapshot(m(), &fake_.table, &s_);
    views_[0] = {s_.seat_members, s_.seat_taken, s_.seat_count, 0, false, "P"};
    views_[1] = {s_.spectator_members, s_.spectator_taken, s_.spectator_slots, s_.spectator_first_seat, true, "S"};
  }
  // The view and row name the target, while from is the seat number of the dragged member. The
  // host flag comes from the snapshot and not from the fake directly.
  void drop(int view, int row, int from) { np_drop_member(m(), &fake_.table, views_, 2, views_[view], row, s_.local_is_host, from); }
  LobbySnapshot s_{};
  LobbySeatView views_[2]{};
};

TEST_F(Drops, GuestAndHostMoves) {
  fake_.seat_count = 4;
  fake_.spectators = 1;
  fake_.spectator_capacity = 2;
  fake_.spectator_base = 8;
  fake_.members = {FakeNetplay::member(0, "Host", 0, 1, 10), FakeNetplay::member(1, "Me", 1, 0, -1),
                   FakeNetplay::member(2, "Bo", 0, 0, 20)};
  build();
  drop(0, 1, 1);
  EXPECT_TRUE(fake_.swap_requests.empty() && fake_.seat_requests.empty() && fake_.moves.empty());  // onto itself
  drop(0, 2, 1);
  EXPECT_EQ(fake_.swap_requests, std::vector<int>{2});  // a guest onto a taken seat asks a swap
  drop(0, 3, 1);
  EXPECT_EQ(fake_.seat_requests, std::vector<int>{3});
  // The free seat now refuses. The text counts seats from 1, so seat 3 is called P4.
  fake_.seat_rc = 1;
  drop(0, 3, 1);
  EXPECT_STREQ(m()->netplay_status, "Could not move to P4 (seat refused by the host).");
  // Seat 2 is Bo, not the local player, and only the host may move others.
  drop(0, 0, 2);
  EXPECT_TRUE(fake_.moves.empty());  // a guest cannot move somebody else
  // The host's view: dragging a guest onto any seat, taken or not, moves them.
  fake_.members = {FakeNetplay::member(0, "Me", 1, 1, -1), FakeNetplay::member(1, "Ann", 0, 0, 10)};
  fake_.host = 1;
  build();
  // Seat 0 is taken by the host, yet a host's drop is sent as a move and not as a swap request.
  // Each recorded pair is the old seat, then the new one.
  drop(0, 0, 1);
  EXPECT_EQ(fake_.moves, (std::vector<std::pair<int, int>>{{1, 0}}));
  fake_.move_rc = 1;
  drop(0, 3, 1);
  EXPECT_STREQ(m()->netplay_status, "Could not move Ann to P4.");
  // The host drags himself to the first spectator row. While host_may_spectate is 0 this is
  // refused with its own text, not the one for a failed move.
  drop(1, 0, 0);
  EXPECT_STREQ(m()->netplay_status, "This room cannot run the match with the host in the spectator table.");
  fake_.host_may_spectate = 1;
  fake_.move_rc = 0;
  drop(1, 0, 0);
  // The target is the row plus the table's first seat: 0 + 8 = 8.
  EXPECT_EQ(fake_.moves.back(), std::make_pair(0, 8));
}

TEST_F(NetplayTest, SavingANameRenamesOnlyTheMadeUpLobbyName) {
  std::snprintf(m()->settings.netplay_name, sizeof m()->settings.netplay_name, "Ann");
  // This is exactly the name made from "Ann", which is how a made-up lobby name is told from a
  // chosen one. It therefore follows the new player name, while "Friday Race" below stays.
  std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Ann's Lobby");
  std::snprintf(m()->name_edit, sizeof m()->name_edit, "Bea");
  EXPECT_TRUE(np_save_player_name(m()));
  EXPECT_STREQ(m()->settings.netplay_name, "Bea");
  EXPECT_STREQ(m()->lobby_name, "Bea's Lobby");
  std::snprintf(m()->lobby_name, sizeof m()->lobby_name, "Friday Race");
  std::snprintf(m()->name_edit, sizeof m()->name_edit, "Cy");
  EXPECT_TRUE(np_save_player_name(m()));
  EXPECT_STREQ(m()->lobby_name, "Friday Race");
  // The host can veto a name. The save then returns false, leaves the modal open and keeps the
  // last good name, "Cy".
  fake_.table.name_is_rejected = [](void*, const char* name) { return std::string(name) == "Bad" ? 1 : 0; };
  std::snprintf(m()->name_edit, sizeof m()->name_edit, "Bad");
  m()->np.name_modal_open = true;
  EXPECT_FALSE(np_save_player_name(m()));
  EXPECT_TRUE(m()->np.name_modal_open);
  EXPECT_STREQ(m()->settings.netplay_name, "Cy");
}

TEST_F(NetplayTest, NothingRunsWithoutTheFlagOrTheTable) {
  // The table stays set, so the flag alone has to stop all six functions. The empty call log shows
  // that they do not even ask the host a question.
  m()->netplay_enabled = false;
  np_connect_and_list(m());
  np_join_selected(m());
  np_push_blocks(m());
  np_refresh_host_ip(m());
  np_start_match(m());
  np_try_launch(m());
  EXPECT_TRUE(fake_.calls.empty());
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(NetplayTest, ModelStartTakesTheHostsNameAndJoinedLobby) {
  fake_.default_name = "Guest42";
  fake_.seat_count = 4;
  // 40 is far from the 3 expected below, so a start that copied the host's delay would be noticed.
  fake_.delay = 40;
  fake_.rollback = 0;
  VantroLauncherCConfig config{};
  config.netplay_enabled = 1;
  config.netplay = &fake_.table;
  // Returning to a lobby opens the online page at view 3 and asks the table for the seat count at
  // once.
  config.netplay_return_to_lobby = 1;
  config.netplay_lan_address = "192.168.1.7:7790";
  // The settings hold no player name, so the host's default fills it, and the lobby name is then
  // made from that.
  VantroLauncherCSettings settings{};
  launcher_model_init(m(), &settings, &config, nullptr);
  EXPECT_STREQ(m()->settings.netplay_name, "Guest42");
  EXPECT_STREQ(m()->lobby_name, "Guest42's Lobby");
  EXPECT_STREQ(m()->lobby_url, "wss://lobby.test");
  EXPECT_EQ(m()->view, 3);
  EXPECT_TRUE(m()->online_page_open);
  EXPECT_EQ(m()->lobby_seats, 4);
  EXPECT_EQ(m()->np.match_input_delay, 3);  // the match start chooses it, not the return
  EXPECT_FALSE(m()->np.match_rollback);
  EXPECT_TRUE(m()->np.in_lan_lobby);
  EXPECT_STREQ(m()->np.lan_lobby_address, "192.168.1.7:7790");
  EXPECT_EQ(m()->np.selected_lobby, -1);

  // Without the flag nothing of the table is asked.
  FakeNetplay quiet;
  // A second fake is used because the first already has calls recorded from the start above. The
  // other config fields stay as they were, so view 0 shows that the return to the lobby is ignored
  // too.
  config.netplay = &quiet.table;
  config.netplay_enabled = 0;
  launcher_model_init(m(), &settings, &config, nullptr);
  EXPECT_TRUE(quiet.calls.empty());
  EXPECT_EQ(m()->view, 0);
}

}  // namespace
}  // namespace netplay_test
