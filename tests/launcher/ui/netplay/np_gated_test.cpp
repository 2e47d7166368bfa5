// The router's netplay pieces: the lobby switch, the sign-in page, the join modals, the
// moderation list and the online footer.
#include <gtest/gtest.h>

#include <string>

#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_footer.h"
#include "launcher/ui/netplay/np_views.h"
#include "netplay_fixture.h"

namespace netplay_test {
namespace {

// Fixture for the cases that draw the modals, the footer or the whole page. A case sets flags on
// the model and answers in fake_, draws frames, then checks three places: the text log for what
// was drawn, the model for what changed, and the fake's records for what was asked of the host.
class Gated : public NetplayTest {
 protected:
  void draw_modals() { frame([&] { draw_netplay_modals(m(), theme_); }); }
  // Presses the button drawn on Cancel's line right after it (its own rectangle is not logged
  // when it is the window's last label).
  void press_after_cancel() {
    for (int i = 0; i < 3; ++i) draw_modals();  // a new popup settles its size and place first
    const text_log::ItemRect* cancel = text_log::rect_of("Cancel");
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run and fail after it.
    ASSERT_NE(cancel, nullptr);
    // Cancel's right edge plus the item spacing is where the next button begins, and 20 pixels
    // more lands inside it. The height is the middle of Cancel, as both share a line.
    click(cancel->x1 + ImGui::GetStyle().ItemSpacing.x + 20, (cancel->y0 + cancel->y1) / 2, [&] { draw_netplay_modals(m(), theme_); });
  }
};

TEST_F(Gated, JoinDirectAnswers) {
  struct Case {
    int rc;
    const char* status;
  };
  // Success stands last on purpose: the checks after the loop read the LAN state that the rc 0
  // join leaves in the model.
  const Case cases[] = {
      {-2, "Incorrect password."},
      {-3, "No response from that IP:port. Check the host is in the LAN waiting room, UDP is forwarded, and the firewall "
           "allows the game port."},
      {-9, "Could not join (lobby full, already started, or game/version mismatch)."},
      {0, ""},
  };
  std::snprintf(m()->join_ip, sizeof m()->join_ip, "127.0.0.1");
  std::snprintf(m()->join_port, sizeof m()->join_port, "7777");
  std::snprintf(m()->np.join_password, sizeof m()->np.join_password, "pw1");
  // One player is below the smallest lobby, so the join has to raise it: np_player_limit(1) is 2,
  // the seat count expected at the end.
  m()->max_players = 1;
  for (const Case& c : cases) {
    fake_.join_rc = c.rc;
    m()->np.join_direct_open = true;
    press_after_cancel();
    EXPECT_STREQ(m()->netplay_status, c.status) << c.rc;
    // A refused join keeps the modal open for another try, and only rc 0 closes it. The flag is
    // set again for each case, so no case leans on the one before.
    EXPECT_EQ(m()->np.join_direct_open, c.rc != 0) << c.rc;
  }
  // One join per case: the refused ones reached the table too, so their texts come from its
  // answers and not from a check made beforehand.
  ASSERT_EQ(fake_.joined_ids.size(), 4u);
  EXPECT_EQ(fake_.joined_ids.back(), "lan:127.0.0.1:7777");
  EXPECT_EQ(fake_.join_passwords.back(), "pw1");
  EXPECT_TRUE(m()->np.in_lan_lobby);
  EXPECT_STREQ(m()->np.lan_lobby_address, "127.0.0.1:7777");
  EXPECT_EQ(m()->lobby_seats, 2);
}

TEST_F(Gated, JoinLobbyPromptKeepsItsPasswordToTheJoin) {
  fake_.lobbies = {FakeNetplay::lobby("lan:10.0.0.4:7790", "Den", 1, 3, 1, 5, "US")};
  m()->np.selected_lobby = 0;
  m()->np.join_password_open = true;
  std::snprintf(m()->np.join_password, sizeof m()->np.join_password, "opensesame");
  fake_.join_rc = -2;
  press_after_cancel();
  EXPECT_STREQ(m()->netplay_status, "Incorrect password.");
  EXPECT_TRUE(m()->np.join_password_open);
  fake_.join_rc = 0;
  press_after_cancel();
  EXPECT_FALSE(m()->np.join_password_open);
  EXPECT_STREQ(m()->np.lan_lobby_address, "10.0.0.4:7790");
  EXPECT_EQ(m()->lobby_seats, 3);
  // The password is typed once but sent twice, which shows that the refusal did not wipe the
  // field.
  EXPECT_EQ(fake_.join_passwords, (std::vector<std::string>{"opensesame", "opensesame"}));
}

TEST_F(Gated, RemovingAModerationEntryDropsItsRow) {
  // The two entries get different states so that the label "Ignored" can stand for the first row
  // alone when its rectangle is looked up.
  vantro_moderation_set("acct-1", "First Troll", VANTRO_MOD_IGNORED);
  vantro_moderation_set("acct-2", "Second Troll", VANTRO_MOD_BLOCKED);
  m()->np.moderation_open = true;
  for (int i = 0; i < 3; ++i) draw_modals();
  EXPECT_TRUE(text_log::shown("First Troll"));
  // The first row's Remove button sits one 90-pixel column right of its state.
  const text_log::ItemRect* state = text_log::rect_of("Ignored");
  ASSERT_NE(state, nullptr);
  // From the left of the state text, 90 pixels of column and the cell padding on both sides lead
  // to the next column's content. Another 20 pixels land inside the button.
  click(state->x0 + 90 + 2 * ImGui::GetStyle().CellPadding.x + 20, (state->y0 + state->y1) / 2,
        [&] { draw_netplay_modals(m(), theme_); });
  // One more frame is drawn so that the text log shows the list as it stands after the removal.
  draw_modals();
  EXPECT_FALSE(text_log::shown("First Troll"));
  EXPECT_TRUE(text_log::shown("Second Troll"));
  EXPECT_EQ(vantro_moderation_count(), 1);
}

TEST_F(Gated, FooterLayoutAndAutomatchLabel) {
  const auto footer_at = [&](float width) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      // The window is made wider by its padding on both sides, so the footer has exactly the given
      // width to lay out in. Without that the 708 and 707 cases would miss the limit between the
      // two layouts.
      ImGui::SetNextWindowSize(ImVec2(width + 2 * ImGui::GetStyle().WindowPadding.x, 200));
      ImGui::Begin("footer", nullptr, ImGuiWindowFlags_NoScrollbar);
      draw_netplay_footer(m(), theme_);
      ImGui::End();
    });
  };
  m()->view = 3;
  footer_at(708);
  EXPECT_TRUE(text_log::seen("Host Lobby"));
  EXPECT_FALSE(text_log::seen("Actions##np_footer"));
  footer_at(707);
  EXPECT_TRUE(text_log::seen("Actions##np_footer"));
  fake_.automatch = 1;
  fake_.automatch_state = 1;
  for (const auto& [seconds, label] : {std::pair{7, "\xE2\x9A\xA1 Queued 0:07"}, std::pair{65, "\xE2\x9A\xA1 Queued 1:05"}}) {
    fake_.queue_seconds = seconds;
    const NpAutomatchButton b = np_automatch_button(&fake_.table);
    EXPECT_STREQ(b.label, label);
    EXPECT_TRUE(b.enabled);
    EXPECT_STREQ(b.tooltip, "Nobody else is waiting yet - click to leave");
  }
  // The player is still queued here, but state 2 turns the button off, while state 1 left it on
  // for leaving the queue.
  fake_.automatch_state = 2;
  EXPECT_FALSE(np_automatch_button(&fake_.table).enabled);
  // A null callback means the host lacks the feature, and that wins over the queue answers the
  // fake still gives.
  fake_.table.automatch_available = nullptr;
  EXPECT_STREQ(np_automatch_button(&fake_.table).tooltip, "This build has no automatch support yet");
}

TEST_F(Gated, LobbySwitchFollowsTheHost) {
  m()->view = 3;
  m()->online_page_open = true;
  fake_.in_lobby = 1;
  draw_netplay_lobby_switch(m(), theme_);
  EXPECT_EQ(m()->view, 7);
  fake_.in_lobby = 0;
  // The room flag is raised first so that the switch back to the list can be seen to lower it,
  // along with the online page.
  m()->np.room_open = true;
  draw_netplay_lobby_switch(m(), theme_);
  EXPECT_EQ(m()->view, 3);
  EXPECT_FALSE(m()->online_page_open);
  EXPECT_FALSE(m()->np.room_open);
  // Without in_lobby the launcher's own LAN flag decides.
  fake_.table.in_lobby = nullptr;
  m()->np.in_lan_lobby = true;
  draw_netplay_lobby_switch(m(), theme_);
  EXPECT_EQ(m()->view, 7);
}

TEST_F(Gated, SignedInPageMovesOnToTheLobbyList) {
  // With sign-in at 2 the page has nothing left to do, so drawing view 9 once moves on to view 3
  // and starts connecting.
  fake_.sign_in = 2;
  m()->view = 9;
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_EQ(m()->view, 3);
  EXPECT_EQ(m()->np.netplay_mode, 2);
  EXPECT_STREQ(m()->netplay_status, "Connecting to lobby server…");
  fake_.sign_in = 3;
  // A lambda without captures turns into the plain function pointer the table holds, and the
  // literal it returns outlives the call.
  fake_.table.sign_in_error = [](void*) { return "Discord said no"; };
  m()->view = 9;
  frame([&] { draw_ui(m(), theme_, 1100); });
  EXPECT_TRUE(text_log::seen("SIGN IN"));
  EXPECT_TRUE(text_log::shown("Discord said no"));
  EXPECT_FALSE(text_log::seen("Retry Discord Sign In"));
}

// The host's PLAY in the lobby: delay and prediction from the peers' latencies, then the start.
class MatchStart : public NetplayTest {
 protected:
  void SetUp() override {
    NetplayTest::SetUp();
    fake_.host = 1;
    // The local player's own entry carries 500, far above Ann's 66. If the start counted it, the
    // first case could not come out at a delay of 5.
    fake_.members = {FakeNetplay::member(0, "Me", 1, 1, 500), FakeNetplay::member(1, "Ann", 0, 0, 66)};
  }
};

TEST_F(MatchStart, DelayAndPredictionFromTheLargestPeerLatency) {
  struct Case {
    int latency;
    bool rollback, manual_delay;
    int stored_delay;
    int delay_sent;  // -1: not sent
    int prediction_sent;
  };
  // With automatic delay, 66 gives 5 without rollback, or 4 with prediction 8 under rollback. With
  // a manual delay nothing is sent for the delay, and prediction follows the stored value: 1 gives
  // 6 and 14 gives 16.
  const Case cases[] = {
      {66, false, false, 0, 5, -1}, {66, true, false, 0, 4, 8}, {700, false, false, 0, 20, -1},
      {66, true, true, 1, -1, 6},   {66, true, true, 14, -1, 16},
  };
  for (const Case& c : cases) {
    fake_.members[1].latency_ms = c.latency;
    // The fake's records grow over the whole test, so they are emptied to show this case's calls
    // alone.
    fake_.delays_set.clear();
    fake_.predictions_set.clear();
    m()->np.match_rollback = c.rollback;
    m()->np.match_manual_delay = c.manual_delay;
    m()->np.match_input_delay = c.stored_delay;
    np_start_match(m());
    // Comparing whole vectors checks the number of calls as well as the value: an empty one proves
    // that the setter was not called.
    EXPECT_EQ(fake_.delays_set, c.delay_sent < 0 ? std::vector<int>{} : std::vector<int>{c.delay_sent}) << c.latency;
    EXPECT_EQ(fake_.predictions_set, c.prediction_sent < 0 ? std::vector<int>{} : std::vector<int>{c.prediction_sent})
        << c.latency;
    EXPECT_STREQ(m()->netplay_status, "Starting match…");
  }
  EXPECT_EQ(fake_.start_flags.back(), 1);  // no start_flag_query: 1
  fake_.table.start_flag_query = [](void*, int) { return 1; };
  // A nonzero answer is a refusal. The flag is still recorded, so one call checks both the 0 that
  // goes with the query's 1 and the failure text.
  fake_.start_rc = 1;
  np_start_match(m());
  EXPECT_EQ(fake_.start_flags.back(), 0);
  EXPECT_STREQ(m()->netplay_status, "Could not start lobby (need at least two players, or server rejected start).");
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(Gated, AModalGoesWhenItsFlagIsCleared) {
  bool open = false;
  const auto draw_and_look = [&] {
    frame([&] {
      draw_netplay_modals(m(), theme_);
      // Dear ImGui derives a popup's id from the current window, so the question is asked inside
      // the frame, at the level where the modals were drawn.
      open = ImGui::IsPopupOpen("Join Direct");
    });
  };
  m()->np.join_direct_open = true;
  draw_and_look();
  EXPECT_TRUE(open);
  m()->np.join_direct_open = false;
  // Two frames are allowed for closing. Each look overwrites the last, so only the state after the
  // second one counts.
  draw_and_look();
  draw_and_look();
  EXPECT_FALSE(open);
}

}  // namespace
}  // namespace netplay_test
