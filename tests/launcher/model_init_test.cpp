// The model's initialisation and commit: profile choice by system name, disc rows, the repairs
// of stored settings, the game file restored from rom.cfg, and the commit's remembered path.
#include <cstring>

#include "launcher/core/launcher_model_init.h"
#include "model_fixture.h"

namespace {

using launcher_test::ModelTest;
using launcher_test::slurp;

// Runs the launcher's model initialisation on chosen settings and configuration, then checks the
// fields it fills in and what a commit writes out. A test sets the two structures first and calls
// init afterwards. Some tests call init several times on one model, so each call must replace what
// the last one left. Relative paths and rom.cfg files resolve inside the temporary folders of the
// base fixture.
class ModelInit : public ModelTest {
 protected:
  VantroLauncherCConfig config{};
  VantroLauncherCSettings settings{};
  void init(const char* path = nullptr) { launcher_model_init(m(), &settings, &config, path); }
};

struct NameCase {
  const char* name;
  int bios_used;
  const LauncherSystemProfile* profile;
  int players;
};

// The whole name must match, in any letter case, so a longer name with the same start falls
// through. An unknown, empty or null name takes the SNES profile, or the PSX one when the system
// panel is offered.
TEST_F(ModelInit, ProfileByNameAndFallbacks) {
  const NameCase cases[] = {
      {"GAME BOY ADVANCE", 0, &kSystemProfileGba, 1},
      {"game boy Advance", 0, &kSystemProfileGba, 1},
      {"GAME BOY ADVANCE SP", 0, &kSystemProfileSnes, 2},
      {"GAME BOY ADVANCE SP", 1, &kSystemProfilePsx, 2},
      {nullptr, 0, &kSystemProfileSnes, 2},
      {nullptr, 1, &kSystemProfilePsx, 2},
      {"", 0, &kSystemProfileSnes, 2},
      {"nintendo", 0, &kSystemProfileNes, 2},
  };
  for (const NameCase& c : cases) {
    config = {};
    config.system_name = c.name;
    config.offers_system_panel = c.bios_used;
    init();
    EXPECT_EQ(m()->profile, c.profile) << (c.name ? c.name : "(null)") << " bios " << c.bios_used;
    EXPECT_EQ(m()->max_players, c.players) << (c.name ? c.name : "(null)");
  }
  // Without a model path, settings or configuration the call must still leave usable defaults.
  launcher_model_init(m(), nullptr, nullptr, nullptr);
  EXPECT_EQ(m()->profile, &kSystemProfileSnes);
  EXPECT_STREQ(m()->title, "Unknown Game");
  EXPECT_STREQ(m()->media_noun, "ROM");
}

// Row 2 has no path, so the list ends after one row although later rows have paths. The stored
// disc number 4 is then no longer in the list and the selection falls back to row 0. With no row
// left, the selection is -1.
TEST_F(ModelInit, DiscRowsStopAtTheFirstEmptyPath) {
  const LauncherDiscSlot rows[5] = {{1, "Disc 1", "a.cue"}, {2, "Disc 2", ""}, {3, "Disc 3", "c.cue"},
                                    {4, "", "d.cue"},       {5, "", "e.cue"}};
  config.discs = rows;
  config.disc_count = 5;
  settings.disc_number = 4;
  init();
  EXPECT_EQ(m()->disc_count, 1);
  EXPECT_EQ(m()->disc_selected, 0);
  const LauncherDiscSlot none[1] = {{1, "Disc 1", ""}};
  config.discs = none;
  config.disc_count = 1;
  init();
  EXPECT_EQ(m()->disc_count, 0);
  EXPECT_EQ(m()->discs, nullptr);
  EXPECT_EQ(m()->disc_selected, -1);
}

TEST_F(ModelInit, StoredSettingsRepaired) {
  struct Case {
    int interval, width, window_offered, want_interval, want_width;
  };
  // An interval of 20 becomes 15, while 30 and 1 are kept. A width of 1000 becomes 960 only when
  // the window size is offered; otherwise it stays as stored. The depth of 75 becomes 50 in all
  // cases.
  const Case cases[] = {{30, 1000, 0, 30, 1000}, {20, 1000, 1, 15, 960}, {1, 1280, 1, 1, 1280}};
  for (const Case& c : cases) {
    settings = {};
    settings.rewind_depth = 75;
    settings.rewind_interval = c.interval;
    settings.window_width = c.width;
    config = {};
    config.offers_window_size = c.window_offered;
    init();
    EXPECT_EQ(m()->settings.rewind_interval, c.want_interval);
    EXPECT_EQ(m()->settings.window_width, c.want_width);
    EXPECT_EQ(m()->settings.rewind_depth, 50);
  }
}

// A path given at the start counts as chosen even if no file is there. Only the size label shows
// that nothing could be read.
TEST_F(ModelInit, MissingInitialPathIsChosenUnidentified) {
  init("no-such-game.gba");
  EXPECT_TRUE(m()->rom_chosen);
  EXPECT_STREQ(m()->rom_path, "no-such-game.gba");
  EXPECT_STREQ(m()->rom_size_label, "--");
  EXPECT_EQ(m()->view, 0);
  EXPECT_EQ(m()->result, 0);
  EXPECT_STREQ(m()->key_rows[0][4], "X");
  EXPECT_STREQ(m()->key_rows[1][4], "(unbound)");
  EXPECT_STREQ(m()->hotkey_rows[0], "");
}

TEST_F(ModelInit, GameRestoredFromTheExecutableFoldersRomCfg) {
  std::filesystem::create_directories(cwd() / "games");
  const std::string game = write("games/demo.gba", std::vector<std::uint8_t>(512, 0x11));
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before init reads it.
  std::ofstream(exe() / "rom.cfg") << game << "\n";
  config.system_name = "GAME BOY ADVANCE";
  init(nullptr);
  EXPECT_STREQ(m()->rom_path, game.c_str());
  EXPECT_TRUE(m()->rom_chosen);
}

TEST_F(ModelInit, CommitWithoutSettingsStillRemembersTheCartridge) {
  const std::string game = write("demo.gba", std::vector<std::uint8_t>(512, 0x22));
  config.system_name = "GAME BOY ADVANCE";
  settings.volume = 40;
  init(game.c_str());
  // Changed after init, so the second commit must deliver the model's own value of 70 and not the
  // 40 it was started with.
  m()->settings.volume = 70;
  launcher_model_commit(m(), nullptr);
  EXPECT_EQ(slurp(cwd() / "rom.cfg"), (cwd() / "demo.gba").string() + "\n");
  VantroLauncherCSettings out{};
  launcher_model_commit(m(), &out);
  EXPECT_EQ(out.volume, 70);
}

}  // namespace
