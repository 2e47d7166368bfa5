// The model side of the launcher's finish: the online auto-join of model initialisation over the
// fake netplay table, refused BIOS choices that name their file, and paths too long for the
// model's fields, picked or remembered, that say so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/core/launcher_model_init.h"
#include "launcher/model_fixture.h"
#include "launcher/ui/netplay/fake_netplay.h"
#include "launcher/ui/picks/launcher_pick.h"
#include "runner/support/stand_in_zenity.h"

namespace {

using launcher_test::ModelTest;
using netplay_test::FakeNetplay;

constexpr const char* kTooLong = "The chosen path is too long.";

// Accepts files named good.bin; refuses everything else with a reason, the empty path included.
int fake_verifier(const char* path, VantroLauncherCBiosVerify* out) {
  *out = VantroLauncherCBiosVerify{};
  const std::string p = path != nullptr ? path : "";
  const bool good = p.size() >= 8 && p.compare(p.size() - 8, 8, "good.bin") == 0;
  out->verified = good ? 1 : 0;
  std::snprintf(out->message, sizeof out->message, "%s",
                good ? "verified" : p.empty() ? "a retail BIOS is required" : "digest differs");
  return 1;
}

class FinishModelTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    m()->bios_used = true;
    m()->bios_verify_fn = fake_verifier;
  }
};

// The online page opens and is marked entered whenever the host asks to return to it;
// only a connected table is asked for the lobby's flag and seat count (below 2 becomes 6), and
// only then is the LAN lobby address restored. The input delay is not the return's to choose.
TEST_F(FinishModelTest, OnlineAutoJoinFollowsTheConnectionQuery) {
  struct Case {
    int return_flag;
    bool connected;
    int seats;
    const char* lan;
    int view;
    int lobby_seats;
    bool in_lan;
  };
  const Case cases[] = {
      {1, true, 8, "192.168.1.7:7790", 3, 8, true},
      {1, true, 1, "", 3, 6, false},
      {1, true, 0, nullptr, 3, 6, false},
      {1, false, 8, "192.168.1.7:7790", 3, 6, false},
      {0, true, 8, "192.168.1.7:7790", 0, 6, false},
  };
  for (const Case& c : cases) {
    FakeNetplay fake;
    fake.connected = c.connected;
    fake.seat_count = c.seats;
    fake.rollback = 0;
    fake.delay = 40;
    VantroLauncherCConfig config{};
    config.netplay_enabled = 1;
    config.netplay = &fake.table;
    config.netplay_return_to_lobby = c.return_flag;
    config.netplay_lan_address = c.lan;
    VantroLauncherCSettings settings{};
    launcher_model_init(m(), &settings, &config, nullptr);
    const std::string name = std::to_string(c.return_flag) + "/" + std::to_string(c.connected) + "/" +
                             std::to_string(c.seats);
    EXPECT_EQ(m()->view, c.view) << name;
    EXPECT_EQ(m()->online_page_open, c.return_flag != 0) << name;
    EXPECT_EQ(m()->lobby_seats, c.lobby_seats) << name;
    EXPECT_EQ(m()->np.in_lan_lobby, c.in_lan) << name;
    EXPECT_EQ(m()->np.match_rollback, !(c.return_flag != 0 && c.connected)) << name;  // the table's flag, when asked
    EXPECT_EQ(m()->np.match_input_delay, 3) << name;
    const bool asked = c.return_flag != 0 && c.connected;
    EXPECT_EQ(fake.count("lobby_seat_count"), asked ? 1 : 0) << name;
    EXPECT_EQ(fake.count("input_delay"), 0) << name;
    EXPECT_EQ(fake.count("in_lobby"), 0) << name;
    if (c.in_lan) {
      EXPECT_STREQ(m()->np.lan_lobby_address, c.lan);
    }
  }
}

// A refused choice keeps the chosen BIOS; the message names the refused file (none for Clear),
// also for a path too long to keep; the next verification of the chosen BIOS clears it.
TEST_F(FinishModelTest, RefusedBiosChoicesNameTheirFile) {
  const std::string good = write("good.bin", std::string(16384, 'g'));
  launcher_model_request_bios_path(m(), good.c_str());
  ASSERT_TRUE(m()->bios_verified);
  EXPECT_FALSE(m()->bios_refused);
  const std::string chosen = m()->settings.bios_path;

  struct Case {
    std::string path;
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {write("zeros.bin", std::string(16384, '\0')), "zeros.bin", "digest differs"},
      {"", "", "a retail BIOS is required"},
      {"/" + std::string(600, 'd') + "/long.bin", "long.bin", kTooLong},
  };
  for (const Case& c : cases) {
    launcher_model_request_bios_path(m(), c.path.c_str());
    EXPECT_EQ(std::string(m()->settings.bios_path), chosen) << c.name;
    EXPECT_TRUE(m()->bios_refused) << c.name;
    EXPECT_STREQ(m()->bios_refused_name, c.name);
    EXPECT_STREQ(m()->bios_message, c.message);
    EXPECT_TRUE(m()->bios_verified) << "the chosen BIOS is still good";
  }
  launcher_model_refresh_bios_status(m());
  EXPECT_FALSE(m()->bios_refused);
  EXPECT_STREQ(m()->bios_refused_name, "");
  EXPECT_STREQ(m()->bios_message, "verified");
}

// Remembered paths too long for the model's fields say so once the window opens: the game
// file's notice survives the reset of the job texts, and a BIOS the boot glue could not hand
// over whole shows as refused.
TEST_F(FinishModelTest, RememberedPathsTooLongSayWhy) {
  const std::string game = "/" + std::string(600, 'g') + "/velocaria.gba";
  const std::string bios = "/" + std::string(600, 'b') + "/gba_bios.bin";
  VantroLauncherCConfig config{};
  config.system_name = "GAME BOY ADVANCE";
  config.offers_system_panel = 1;
  config.bios_verify = fake_verifier;
  config.bios_path_overlong = bios.c_str();
  VantroLauncherCSettings settings{};
  launcher_model_init(m(), &settings, &config, game.c_str());
  EXPECT_FALSE(m()->rom_chosen);
  EXPECT_STREQ(m()->job_error, kTooLong);
  EXPECT_STREQ(m()->settings.bios_path, "");
  EXPECT_TRUE(m()->bios_refused);
  EXPECT_STREQ(m()->bios_refused_name, "gba_bios.bin");
  EXPECT_STREQ(m()->bios_message, kTooLong);
}

// A desktop pick longer than the pick buffer reaches the game-file and BIOS requests whole, and
// the model refuses it in the window; other requests still get nothing.
TEST_F(FinishModelTest, DesktopPicksTooLongAreRefusedInTheWindow) {
  gbavantro::testing::StandInZenity zenity(cwd());
  const std::string long_rom = "/" + std::string(600, 'r') + "/velocaria.gba";
  const std::string long_bios = "/" + std::string(600, 'b') + "/gba_bios.bin";
  zenity.answer({long_rom, long_bios, long_rom});
  request_rom_picker(m(), "Select ROM", nullptr, 0, nullptr, false);
  EXPECT_FALSE(m()->rom_chosen);
  EXPECT_STREQ(m()->job_error, kTooLong);
  request_bios_picker(m(), "Select BIOS", false);
  EXPECT_TRUE(m()->bios_refused);
  EXPECT_STREQ(m()->bios_refused_name, "gba_bios.bin");
  EXPECT_STREQ(m()->bios_message, kTooLong);
  std::string got = "unset";
  ui_pick_file(m(), "Import SRAM save", {}, nullptr, [&](const char* p) { got = p != nullptr ? p : "<null>"; });
  EXPECT_EQ(got, "<null>");
}

}  // namespace
