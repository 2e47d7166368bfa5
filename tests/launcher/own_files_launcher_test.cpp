// The launcher's remembered-path files as the user wrote them: PLAY with the images they already
// name (another spelling, a byte-order mark, CRLF, notes) and the window's close leave them byte
// for byte and keep their time; a new game replaces the path and keeps the notes. A NUL in a
// remembered path or in game.toml's paths is refused with a line saying so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "launcher/boot/boot_glue.h"
#include "launcher/core/launcher_files.h"
#include "launcher/core/launcher_model_init.h"
#include "launcher/glue_fake_window.h"
#include "launcher/model_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using gbavantro::testing::TempDir;
using launcher_test::slurp;
using Args = std::vector<std::string>;

constexpr const char* kSha1 = "0123456789abcdef0123456789abcdef01234567";
constexpr std::string_view kMark = "\xEF\xBB\xBF";
const fs::file_time_type kOldTime = fs::file_time_type::clock::now() - std::chrono::hours(48);

void write_old(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  fs::last_write_time(path, kOldTime);
}

void expect_untouched(const fs::path& path, const std::string& text) {
  EXPECT_EQ(slurp(path), text) << path;
  EXPECT_EQ(fs::last_write_time(path), kOldTime) << path;
}

class LauncherFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("GBAVANTRO_NO_LAUNCHER");
    options.title = "Velocaria (USA)";
    options.expected_rom_sha1 = kSha1;
    options.config_name = "game.toml";
    options.default_save_path = "saves/velocaria_usa.sav";
  }
  // PLAY as a player who changes nothing: the game and the BIOS the window was given go back.
  int play(Args& args) {
    const gbavantro_seam::FakeWindow* window = nullptr;
    const gbavantro_seam::FakeWindow fake(VANTRO_LAUNCHER_PLAY, [&](VantroLauncherCSettings*, char* out) {
      std::strcpy(out, window->last().game_path.c_str());
    });
    window = &fake;
    const int result = gbavantro_launcher_preboot_in(args, options, folder);
    given_game = fake.last().game_path;
    given_bios = fake.last().settings_in.bios_path;
    return result;
  }
  fs::path at(const char* name) const { return fs::path(folder) / name; }

  TempDir dir;
  std::string folder = fs::canonical(dir.path()).string();
  std::string game = dir.write("game.gba", "rom");
  std::string bios = dir.write("bios.bin", "bios");
  std::string given_game, given_bios;  // what the glue handed the window; PLAY hands them back
  gbavantro::RunOptions options;
};

TEST_F(LauncherFiles, PlayWithTheRememberedImagesWritesNothing) {
  const std::string mark(kMark);
  struct Case {
    const char* name;
    std::string rom_cfg, bios_cfg;
  } cases[] = {
      {"notes and a blank line", game + "\n# my note\n\n", bios + "\n# the dump from my console\n"},
      {"a relative path and CRLF", "game.gba\r\n# note\r\n", "./bios.bin\r\n"},
      {"byte-order marks", mark + game + "\n", mark + bios + "\n"},
      {"escape sequences in a note", game + "\n# \x1b]0;owned\x07\n", bios + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_old(at("rom.cfg"), c.rom_cfg);
    write_old(at("bios.cfg"), c.bios_cfg);
    Args args{"p", "--launcher"};
    ASSERT_EQ(play(args), 0);
    EXPECT_EQ(given_game, game) << "the window is given the file the line names";
    EXPECT_EQ(given_bios, bios);
    const auto rom = std::find(args.begin(), args.end(), "--rom");
    ASSERT_LT(rom + 1, args.end());
    EXPECT_EQ(rom[1], game);
    expect_untouched(at("rom.cfg"), c.rom_cfg);
    expect_untouched(at("bios.cfg"), c.bios_cfg);
  }
}

TEST_F(LauncherFiles, ANulInARememberedPathOrInGameTomlIsRefusedAndNamed) {
  struct Case {
    const char* name;
    std::string rom_cfg, game_toml, line;
  } cases[] = {
      {"rom.cfg", "game.gba\0junk\n"s, "", "rom.cfg: the remembered path \"game.gba\\x00junk\" holds a NUL byte"},
      {"game.toml", "", "[rom]\npath = \"game.gba\0junk\"\n"s,
       "[rom].path in " + folder + "/game.toml holds a NUL byte: \"game.gba\\x00junk\"; it is not used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(at("rom.cfg"));
    fs::remove(at("game.toml"));
    if (!c.rom_cfg.empty()) write_old(at("rom.cfg"), c.rom_cfg);
    if (!c.game_toml.empty()) write_old(at("game.toml"), c.game_toml);
    gbavantro_seam::FakeWindow probe(VANTRO_LAUNCHER_CLOSED);
    Args args{"p", "--launcher"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gbavantro_launcher_preboot_in(args, options, folder), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(probe.last().game_path, "") << "the part before the NUL is never offered";
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
    if (!c.rom_cfg.empty()) expect_untouched(at("rom.cfg"), c.rom_cfg);
  }
}

// The window's close remembers a verified game in rom.cfg, in the working folder and beside the
// executable: files that already name it stay as they are, and a new game keeps the notes.
using WindowClose = launcher_test::ModelTest;

TEST_F(WindowClose, TheRememberedGameIsWrittenOnlyWhenItChanges) {
  const std::string game = write("game.gba", launcher_test::image(512));
  const std::string other = write("other.gba", launcher_test::image(512, 2));
  const std::string mark(kMark);
  const std::string here = "game.gba\r\n# note\r\n";
  const std::string beside = mark + game + "\n\n# kept\n";
  write_old(cwd() / "rom.cfg", here);
  write_old(exe() / "rom.cfg", beside);

  launcher_model_set_rom(m(), "game.gba");
  launcher_model_commit(m(), nullptr);
  expect_untouched(cwd() / "rom.cfg", here);
  expect_untouched(exe() / "rom.cfg", beside);

  launcher_model_set_rom(m(), other.c_str());
  launcher_model_commit(m(), nullptr);
  EXPECT_EQ(slurp(cwd() / "rom.cfg"), other + "\r\n# note\r\n");
  EXPECT_EQ(slurp(exe() / "rom.cfg"), mark + other + "\n\n# kept\n");
}

}  // namespace
