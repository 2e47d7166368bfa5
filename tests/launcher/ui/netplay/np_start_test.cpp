// Match start over the fake table, the Host Lobby's Create Lobby and the network settings file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "failing_writes.h"
#include "launcher/ui/launcher_views.h"
#include "launcher/ui/netplay/np_logic.h"
#include "launcher/ui/netplay/np_match_mods.h"
#include "launcher/ui/netplay/np_views.h"
#include "model_fixture.h"
#include "netplay_fixture.h"

namespace netplay_test {
namespace {

using launcher_test::slurp;

// Checks how a ready match becomes a launch, how the Create Lobby form is validated and acted on,
// and how the network settings file is read and written. The tests set fields on the fake table
// and the model, call one np_ function, then read back the model's result and status text, the
// fake's call counts or the file on disk. A launch is recorded as result 1 with the session copied
// into the settings. MatchStart adds a seeded two-member lobby and clears the mod hooks
// afterwards; the remaining tests use NetplayTest directly.
class MatchStart : public NetplayTest {
 protected:
  void SetUp() override {
    NetplayTest::SetUp();
    fake_.host = 1;
    fake_.members = {FakeNetplay::member(0, "Me", 1, 1, 500), FakeNetplay::member(1, "Ann", 0, 0, 66)};
  }
  void TearDown() override {
    // The hooks set by a test are local to its body, so they are cleared before the next test can
    // launch through them.
    np_set_session_mods_override(nullptr);
    NetplayTest::TearDown();
  }
};

// Each launch attempt passes a further gate: first an invalid session, then a valid one the mod
// hooks refuse, with and without a reason, and at last one they accept.
TEST_F(MatchStart, TakesAValidSessionOnly) {
  fake_.ready = 1;
  fake_.session_rc = 1;
  fake_.session.valid = 0;
  fake_.session.opaque[0] = 0x5A;
  np_try_launch(m());
  EXPECT_EQ(m()->result, 0);  // first int 0: ignored although the entry answered
  EXPECT_EQ(fake_.count("session_taken"), 0);

  // Static, so the lambda below can write to it without a capture.
  static std::string s_rom;
  NpSessionMods refusing;
  refusing.apply_for_session = [](void*, const char* rom) { s_rom = rom != nullptr ? rom : "(null)"; return 0; };
  refusing.last_error = [](void*) { return "Mod \"turbo\" is missing"; };
  np_set_session_mods_override(&refusing);
  // A nonzero value other than 1 also counts as valid.
  fake_.session.valid = 7;
  // Neighbouring bytes differ, so a shifted or shortened copy would fail the final memcmp.
  for (int i = 0; i < static_cast<int>(sizeof fake_.session.opaque); ++i) fake_.session.opaque[i] = static_cast<uint8_t>(i * 3);
  np_try_launch(m());
  // A refusal must not take the session: the same one is offered again in the two attempts that
  // follow.
  EXPECT_STREQ(m()->netplay_status, "Cannot start: Mod \"turbo\" is missing");
  EXPECT_EQ(fake_.count("session_taken"), 0);
  EXPECT_EQ(m()->result, 0);
  // With no last_error hook there is no reason to quote, and the general text follows the prefix
  // instead.
  refusing.last_error = nullptr;
  np_set_session_mods_override(&refusing);
  np_try_launch(m());
  EXPECT_STREQ(m()->netplay_status, "Cannot start: The mod operation failed.");

  NpSessionMods accepting;
  accepting.apply_for_session = [](void*, const char*) { return 1; };
  np_set_session_mods_override(&accepting);
  np_try_launch(m());
  EXPECT_EQ(m()->result, 1);
  EXPECT_EQ(fake_.count("session_taken"), 1);
  // The comparison starts at the session's first byte, so it covers the valid field as well as the
  // opaque bytes.
  EXPECT_EQ(std::memcmp(m()->settings.netplay_start, &fake_.session, 236), 0);
}

// The dashboard's "PLAYER n / NETPLAY": the session's seat first, then the member with the local
// name (its seat, or its index when the seat is negative), else seat 1.
TEST_F(MatchStart, LocalSeatFromTheSessionThenTheLocalName) {
  fake_.session_rc = 1;
  fake_.session.valid = 1;
  const int32_t seat = 2;
  // The seat is read from the first four opaque bytes. It counts from 0 and the label from 1, so
  // seat 2 gives player 3.
  std::memcpy(fake_.session.opaque, &seat, sizeof seat);
  EXPECT_EQ(netplay_local_seat_number(m()), 3);
  fake_.session.valid = 0;
  std::snprintf(m()->settings.netplay_name, sizeof m()->settings.netplay_name, "%s", "Ann");
  // Ann sits in seat 1, hence 2. The next case reaches the same number through her index.
  EXPECT_EQ(netplay_local_seat_number(m()), 2);
  fake_.members[1].seat = -1;
  EXPECT_EQ(netplay_local_seat_number(m()), 2);  // index 1
  std::snprintf(m()->settings.netplay_name, sizeof m()->settings.netplay_name, "%s", "Nobody");
  EXPECT_EQ(netplay_local_seat_number(m()), 1);
}

// When the table already reports a ready match, np_start_match launches within the call and leaves
// no waiting text in the status.
TEST_F(MatchStart, StartWithAReadyMatchLaunchesAtOnce) {
  fake_.ready = 1;
  fake_.session_rc = 1;
  fake_.session.valid = 1;
  np_start_match(m());
  EXPECT_EQ(m()->result, 1);
  EXPECT_STREQ(m()->netplay_status, "");
}

// A UDP port on 127.0.0.1 the test holds; 0 when none could be bound.
class HeldPort {
 public:
  // Binding to port 0 lets the system pick a free port, and getsockname then tells which. If the
  // socket, the bind or the lookup fails, port_ stays 0, which the tests check before going on.
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  // Closing the socket gives the port back, so the object's scope decides how long the port is
  // taken.
  ~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(NetplayTest, CreateLobbyGateAndLanPortInUse) {
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "192.168.1.20");
  // 0 and 65536 lie just outside the range, "8a" starts as a number but does not end as one, and
  // the last is empty.
  for (const char* port : {"0", "65536", "8a", ""}) {
    std::snprintf(m()->host_port, sizeof m()->host_port, "%s", port);
    EXPECT_FALSE(np_create_lobby_enabled(m())) << port;
  }
  std::snprintf(m()->host_port, sizeof m()->host_port, "65535");
  EXPECT_TRUE(np_create_lobby_enabled(m()));
  // The port is still 65535 here, so the address alone closes the gate.
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "Unavailable");
  EXPECT_FALSE(np_create_lobby_enabled(m()));

  const HeldPort held;
  ASSERT_NE(held.port(), 0);
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
  std::snprintf(m()->host_port, sizeof m()->host_port, "%d", held.port());
  m()->np.host_lan = true;
  m()->np.host_modal_open = true;
  EXPECT_FALSE(np_create_lobby(m()));
  EXPECT_EQ(std::string(np_host_create_status()),
            "Port " + std::to_string(held.port()) + " is already in use. Choose a different port for this LAN lobby.");
  // The port is tried before the table is asked, so no lobby is left behind, and the dialog stays
  // open for another choice.
  EXPECT_EQ(fake_.count("create_lobby"), 0);
  EXPECT_TRUE(m()->np.host_modal_open);
}

TEST_F(NetplayTest, CreatedLobbyWritesThreeLinesAndNoPassword) {
  int port = 0;
  {
    const HeldPort probe;  // a port that was free a moment ago, released for the lobby
    port = probe.port();
  }
  ASSERT_NE(port, 0);
  std::snprintf(m()->lobby_url, sizeof m()->lobby_url, "wss://lobby.test");
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
  std::snprintf(m()->np.lobby_password, sizeof m()->np.lobby_password, "hunter2-secret");
  m()->np.host_lan = true;
  m()->max_players = 4;
  m()->host_max_players = 9;
  m()->np.host_modal_open = true;
  std::snprintf(m()->host_port, sizeof m()->host_port, "%d", port);
  bool created = false;
  // Another process may grab the port after the probe lets it go. Five tries ride out a short
  // clash, and a lasting one skips the test.
  for (int tries = 0; tries < 5 && !created; ++tries) created = np_create_lobby(m());
  if (!created) GTEST_SKIP() << "port " << port << " stayed taken: " << np_host_create_status();
  EXPECT_FALSE(m()->np.host_modal_open);
  EXPECT_TRUE(m()->np.in_lan_lobby);
  // The 9 seats asked for are cut to the model's max_players of 4.
  EXPECT_EQ(m()->lobby_seats, 4);
  EXPECT_EQ(fake_.created_passwords, std::vector<std::string>{"hunter2-secret"});
  const std::string file = slurp(cwd() / "saves/netplay/network settings");
  EXPECT_EQ(file, "lobby_url=wss://lobby.test\npreferred_ip=127.0.0.1\npreferred_port=" + std::to_string(port) + "\n");
  // The password reaches the table but must reach no file. Searching for its first part also finds
  // a shortened copy.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cwd())) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(slurp(entry.path()).find("hunter2"), std::string::npos) << entry.path();
    }
  }
}

TEST_F(NetplayTest, SettingsFileReadRules) {
  std::filesystem::create_directories(cwd() / "saves/netplay");
  const std::string long_value(400, 'x');
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // it is loaded.
  std::ofstream(cwd() / "saves/netplay/network settings")
      << "lobby_url=wss://a.test\r\n"
      << "Preferred_ip=10.0.0.9\n"
      << "preferred_ip=\n"
      << "junk line\n"
      << "preferred_port=" << long_value << "\n"
      << "preferred_ip=10.0.0.7\n";
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "keep");
  EXPECT_TRUE(np_load_network_settings(m()));
  EXPECT_STREQ(m()->lobby_url, "wss://a.test");
  EXPECT_STREQ(m()->host_ip, "10.0.0.7");  // the mixed-case key and the empty value were skipped
  EXPECT_STREQ(m()->np.preferred_ip, "10.0.0.7");
  // The key and its equals sign take 15 bytes, so 304 x's survive the cut, and the field holds 15
  // of them plus the terminator. The address on the line after is still read.
  EXPECT_EQ(std::string(m()->host_port), std::string(15, 'x'));  // the line was cut at 319 bytes, the field at 16
}

TEST_F(NetplayTest, FailedSettingsWriteKeepsTheOldFile) {
  std::snprintf(m()->lobby_url, sizeof m()->lobby_url, "wss://old.test");
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "10.0.0.1");
  np_save_network_settings(m());
  const std::string before = slurp(cwd() / "saves/netplay/network settings");
  ASSERT_FALSE(before.empty());
  // The second save has different, longer content, so even a partial write would show in the
  // comparison.
  std::snprintf(m()->lobby_url, sizeof m()->lobby_url, "wss://%s.test", std::string(200, 'n').c_str());
  {
    gbavantro_seam::FailingWrites failing;
    np_save_network_settings(m());
    failing.finish();
  }
  EXPECT_EQ(slurp(cwd() / "saves/netplay/network settings"), before);
}

}  // namespace
}  // namespace netplay_test

namespace netplay_test {
namespace {

TEST_F(NetplayTest, TypedLobbyPasswordIsNeverRendered) {
  std::snprintf(m()->host_ip, sizeof m()->host_ip, "127.0.0.1");
  m()->np.host_modal_open = true;
  const auto draw = [&] { draw_netplay_modals(m(), theme_); };
  for (int i = 0; i < 3; ++i) frame(draw);
  // The field stands right under its caption.
  const text_log::ItemRect* caption = text_log::rect_of("Password (optional)");
  ASSERT_NE(caption, nullptr);
  // This is the middle of the field: below the caption by one item spacing, then half a frame
  // height.
  const float y = caption->y1 + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() / 2;
  click(caption->x0 + 20, y, draw);
  ImGui::GetIO().AddInputCharactersUTF8("hunter2");
  bool rendered = false;
  for (int i = 0; i < 3; ++i) {
    frame(draw);
    for (const std::string& row : text_log::rendered_rows()) rendered = rendered || row.find("hunter2") != std::string::npos;
  }
  // This proves the typing arrived; without it the check that nothing was rendered could pass on
  // an empty field.
  EXPECT_STREQ(m()->np.lobby_password, "hunter2");
  EXPECT_FALSE(rendered);
}

}  // namespace
}  // namespace netplay_test
