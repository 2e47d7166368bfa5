// The launcher road in process, with the window replaced by a fake that returns a chosen result
// and edits the settings block as a player would: what the glue gives the window, and what the
// player's choices become (arguments, config.ini, rom.cfg and bios.cfg).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "launcher/boot/boot_glue.h"
#include "launcher/failing_writes.h"
#include "launcher/glue_fake_window.h"
#include "support/temp_dir.h"

namespace gbavantro_seam {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::TempDir;
using Args = std::vector<std::string>;

// The hash given to the glue as options.expected_rom_sha1, which WhatTheWindowIsGiven looks for
// unchanged in the window's config.
constexpr const char* kSha1 = "0123456789abcdef0123456789abcdef01234567";
// [Launcher] sits between two other sections, so a rewrite has to keep the text on both sides of
// it. Its two keys, scale = 2 and volume = 80, differ from the values 3 and 100 that
// SavedSkipAppendsOnlyTheSettings sees when the keys are absent.
const std::string kKeyMapAndTouch = "[KeyMap]\nPause = 19\n[Launcher]\nscale = 2\nvolume = 80\n[Touch]\nopacity = 40\n";

// Binary mode keeps "\r\n" as it is on disk, which the byte-for-byte checks need. A file that
// cannot be opened reads as an empty string, so tests that care about absence ask fs::exists
// instead.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// N is deduced from the array itself, so the bound follows the field's real size; a plain pointer
// does not compile here.
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
  // Strictly less leaves one byte for the terminator that the copy below includes: a char[40]
  // takes at most 39 characters. ASSERT returns from put only, so after a failure the caller's
  // lambda carries on with the field unchanged.
  ASSERT_LT(text.size(), N);
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// googletest builds a new fixture for each test, so every test starts with its own folder holding
// just game.gba and bios.bin. Tests add the config files they need, change options before calling
// run, and then compare args and the files on disk.
class LauncherRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("GBAVANTRO_NO_LAUNCHER");
    // Tests that need another capability, such as patch_support or solar_sensor, switch it on in
    // their own body before run.
    options.title = "Velocaria (USA)";
    options.expected_rom_sha1 = kSha1;
    options.region = "USA";
    options.config_name = "game.toml";
    options.default_save_path = "saves/velocaria_usa.sav";
    // These two defaults reach the window when config.ini says nothing about the assist tools:
    // WhatTheWindowIsGiven expects assist_tools 1 and assist_multiplier 4.
    options.assist_default = 1;
    options.fast_forward_multiplier = 4;
    options.resize_view_max_width = 240;
  }
  // The glue edits args in place, and the return value tells whether to go on: 0 after PLAY,
  // NO_WINDOW, RELAUNCH or a saved skip, 1 after CLOSED.
  int run(Args& args) { return gbavantro_launcher_preboot_in(args, options, folder); }
  std::string at(const char* name) const { return (fs::path(folder) / name).string(); }

  // Declared first because members are initialised in order of declaration: folder, game and bios
  // below all use it.
  TempDir dir;
  // Symbolic links are resolved here, so the folder has one spelling when it is compared as a
  // string with what the window was given.
  std::string folder = fs::canonical(dir.path()).string();
  std::string game = dir.write("game.gba", "rom");
  std::string bios = dir.write("bios.bin", "bios");
  gbavantro::RunOptions options;
};

// One pass through the whole hand-over: scale and volume come from config.ini, the rest from the
// player's edits or the defaults, and the result is checked in args and in all three files.
TEST_F(LauncherRoad, PlayHandsTheChoicesOverAndKeepsTheOtherSections) {
  dir.write("config.ini", kKeyMapAndTouch);
  FakeWindow fake(VANTRO_LAUNCHER_PLAY, [&](VantroLauncherCSettings* s, char* out) {
    // out is the glue's buffer for the chosen ROM path, 1024 bytes by the out_size check in
    // WhatTheWindowIsGiven, so the path must be shorter than that.
    std::strcpy(out, game.c_str());
    put(s->bios_path, bios);
    s->fullscreen = 2;
    s->screen = 3;
    // This value and the next two are out of range on purpose. They are saved as skip_launcher =
    // 1, gyro_sensitivity = 4 and assist_fast_forward_multiplier = 2.
    s->skip_launcher = 5;
    s->gyro_sensitivity = 9.0f;
    s->assist_multiplier = 1;
    s->aspect_index = 2;  // no aspect choices here: saved as 0
  });
  Args args{"p", "--launcher"};
  ASSERT_EQ(run(args), 0);
  // "--launcher" is gone and the order of the rest is fixed. Most options take their value as a
  // separate argument, but fullscreen is joined with "=". Screen kind 3 is passed by name, as
  // backlit.
  EXPECT_EQ(args, (Args{"p", "--rom", game, "--bios", bios, "--scale", "2", "--volume", "80", "--linear-filter", "0",
                        "--screen", "backlit", "--fullscreen=2"}));
  // The old [Launcher] section is taken out of the middle and written anew at the end after a
  // blank line, with keys the player never touched included. [KeyMap] and [Touch] keep their text
  // and their order.
  EXPECT_EQ(slurp(at("config.ini")),
            "[KeyMap]\nPause = 19\n[Touch]\nopacity = 40\n\n[Launcher]\nscale = 2\nfullscreen = 2\nlinear_filter = 0\n"
            "sharp_filter = 0\naffine_filter = 0\nscreen = backlit\nvolume = 80\nskip_launcher = 1\nwidescreen = 0\n"
            "aspect_index = 0\nadaptive_view = 0\nnetplay_view = 0\ngyro_sensitivity = 4\nassist_tools = 1\n"
            "assist_fast_forward_multiplier = 2\nassist_rewind_key = 30\nassist_fast_key = 31\n"
            "assist_rewind_pad = 109\nassist_fast_pad = 111\nrom_patch_enabled = 0\nrom_patch_path = \n");
  EXPECT_EQ(slurp(at("rom.cfg")), game + "\n");
  EXPECT_EQ(slurp(at("bios.cfg")), bios + "\n");
}

// The remembered-path files are written only when the path changes: PLAY with the paths they
// already hold (another tool's "\r\n", or none) leaves them byte for byte; a new path is written.
TEST_F(LauncherRoad, PlayRewritesTheRememberedPathsOnlyWhenTheyChange) {
  const std::string other = dir.write("other.gba", "rom");
  // The held fields are the file contents before the run. With the same game chosen, "\r\n" or a
  // missing newline must survive; when other.gba is chosen, rom.cfg becomes that path plus "\n".
  struct Case {
    std::string rom_held, bios_held, chosen, rom_after;
  } cases[] = {
      {game + "\r\n", bios, game, game + "\r\n"},
      {game, bios + "\r\n", game, game},
      {game + "\n", bios + "\n", other, other + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rom_held + " -> " + c.chosen);
    dir.write("rom.cfg", c.rom_held);
    dir.write("bios.cfg", c.bios_held);
    // A new fake for each case, because the lambda refers to that round's c.
    FakeWindow fake(VANTRO_LAUNCHER_PLAY, [&](VantroLauncherCSettings* s, char* out) {
      std::strcpy(out, c.chosen.c_str());
      put(s->bios_path, bios);
    });
    Args args{"p", "--launcher"};
    ASSERT_EQ(run(args), 0);
    EXPECT_EQ(slurp(at("rom.cfg")), c.rom_after);
    // The BIOS choice is the same in every case, so bios.cfg must keep its old bytes even in the
    // round that rewrites rom.cfg.
    EXPECT_EQ(slurp(at("bios.cfg")), c.bios_held);
  }
}

TEST_F(LauncherRoad, WhatTheWindowIsGiven) {
  // A relative name with a "\r\n" ending: the line ending has to be dropped and the name resolved
  // against the folder before it equals game.
  dir.write("rom.cfg", "game.gba\r\n");
  dir.write("bios.cfg", bios + "\n");
  dir.write("config.ini", kKeyMapAndTouch);
  FakeWindow fake(VANTRO_LAUNCHER_CLOSED);
  Args args{"p"};
  // Closing the window is the one result in these tests that returns 1.
  EXPECT_EQ(run(args), 1);
  ASSERT_EQ(fake.calls(), 1);
  const WindowCall& call = fake.last();
  // Only the window title carries the suffix; config_title further down is the bare game title.
  EXPECT_EQ(call.title, "Velocaria (USA) \u2014 Launcher");
  EXPECT_EQ(call.game_path, game);
  EXPECT_EQ(call.reserved, folder);
  EXPECT_EQ(call.out_size, 1024u);

  const VantroLauncherCConfig& k = call.config;
  EXPECT_EQ(call.config_title, "Velocaria (USA)");
  EXPECT_STREQ(k.system_name, "GAME BOY ADVANCE");
  EXPECT_STREQ(k.system_id, "gba");
  EXPECT_STREQ(k.media_noun, "ROM");
  EXPECT_EQ(k.player_count, 1);
  EXPECT_EQ(k.offers_screen_kind, 1);
  EXPECT_EQ(k.offers_system_panel, 1);
  EXPECT_EQ(call.expected_sha1, kSha1);
  EXPECT_EQ(call.config_path, at("config.ini"));
  EXPECT_EQ(call.keybinds_path, at("keybinds.ini"));
  EXPECT_EQ(call.save_path, "saves/velocaria_usa.sav");
  EXPECT_NE(k.bios_verify, nullptr);
  EXPECT_EQ(k.assist_count, 0);  // the assist page is not offered here
  // The range is filled in even though the assist page is not offered, and its lower end is why a
  // multiplier of 1 is saved as 2 in the PLAY test.
  EXPECT_EQ(k.assist_multiplier_min, 2);
  EXPECT_EQ(k.assist_multiplier_max, 10);
  // These offers follow the options: offers_rom_patch turns to 1 with patch_support and
  // offers_solar with solar_sensor, as later tests show.
  EXPECT_EQ(k.offers_widescreen, 0);
  EXPECT_EQ(k.offers_solar, 0);
  EXPECT_EQ(k.offers_rom_patch, 0);
  EXPECT_EQ(k.netplay, nullptr);

  // The settings block as the window received it. Scale and volume were read from config.ini; what
  // that file does not mention shows its default.
  const VantroLauncherCSettings& s = call.settings_in;
  EXPECT_EQ(s.output_method, 2);
  EXPECT_EQ(s.scale, 2);
  EXPECT_EQ(s.volume, 80);
  EXPECT_EQ(s.audio_enabled, 1);
  EXPECT_EQ(s.sample_rate, 32768);
  EXPECT_EQ(s.pad_source[0], 1);
  EXPECT_EQ(s.assist_tools, 1);       // the game's default
  EXPECT_EQ(s.assist_multiplier, 4);  // likewise
  // Index 0 is rewind and index 1 fast-forward, in keys and pads alike: the PLAY test finds the
  // same numbers saved as assist_rewind_key, assist_fast_key, assist_rewind_pad and
  // assist_fast_pad.
  EXPECT_EQ(s.assist_keys[0], 30);
  EXPECT_EQ(s.assist_keys[1], 31);
  EXPECT_EQ(s.assist_pads[0], 109);
  EXPECT_EQ(s.assist_pads[1], 111);
  EXPECT_STREQ(s.bios_path, bios.c_str());
  EXPECT_FLOAT_EQ(s.gyro_sensitivity, 1.0f);

  // Closing writes nothing and appends nothing.
  EXPECT_EQ(args, Args{"p"});
  EXPECT_EQ(slurp(at("config.ini")), kKeyMapAndTouch);
  EXPECT_EQ(slurp(at("rom.cfg")), "game.gba\r\n");
}

TEST_F(LauncherRoad, NoWindowAndRelaunchAppendAndWriteNothing) {
  for (const int result : {VANTRO_LAUNCHER_NO_WINDOW, VANTRO_LAUNCHER_RELAUNCH}) {
    // The fake fills in a ROM and a BIOS even so, to prove that the result code decides: without
    // PLAY these choices are dropped, and only "--launcher" is removed from args.
    FakeWindow fake(result, [&](VantroLauncherCSettings* s, char* out) {
      std::strcpy(out, game.c_str());
      put(s->bios_path, bios);
    });
    Args args{"p", "--launcher"};
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(args, Args{"p"});
    // None of the three files existed before the run, so their absence shows that nothing was
    // written.
    EXPECT_FALSE(fs::exists(at("config.ini")));
    EXPECT_FALSE(fs::exists(at("rom.cfg")));
    EXPECT_FALSE(fs::exists(at("bios.cfg")));
  }
}

TEST_F(LauncherRoad, PathsFromGameTomlWhenTheCacheFilesGiveNone) {
  dir.write("game.toml", "[rom]\npath = \"game.gba\"\n[bios]\npath = \"bios.bin\"\n");
  // The remembered file names a ROM that does not exist, so the glue has to go on to game.toml,
  // whose relative paths are resolved against the folder.
  dir.write("rom.cfg", "gone.gba\n");
  FakeWindow fake(VANTRO_LAUNCHER_CLOSED);
  Args args{"p"};
  run(args);
  EXPECT_EQ(fake.last().game_path, game);
  EXPECT_STREQ(fake.last().settings_in.bios_path, bios.c_str());

  dir.write("bios.cfg", "bios.bin\n");  // the remembered file wins over game.toml
  // other.bin really exists, so game.toml offers a usable BIOS and the expected result can come
  // only from bios.cfg taking precedence.
  dir.write("other.bin", "x");
  dir.write("game.toml", "[rom]\npath = \"game.gba\"\n[bios]\npath = \"other.bin\"\n");
  run(args);
  EXPECT_STREQ(fake.last().settings_in.bios_path, bios.c_str());
}

// A skipped launcher adds no "--rom" or "--bios", even with a remembered ROM. Scale 3 and volume
// 100 are defaults here, as the saved section has neither key.
TEST_F(LauncherRoad, SavedSkipAppendsOnlyTheSettings) {
  const std::string text = "[Launcher]\nskip_launcher = 1\nscreen = backlit\nfullscreen = 2\n";
  dir.write("config.ini", text);
  dir.write("rom.cfg", "game.gba\n");
  FakeWindow fake(VANTRO_LAUNCHER_PLAY);
  Args args{"p"};
  EXPECT_EQ(run(args), 0);
  // The fake would answer PLAY, so a count of 0 is what proves that the window never opened.
  EXPECT_EQ(fake.calls(), 0);
  EXPECT_EQ(args, (Args{"p", "--scale", "3", "--volume", "100", "--linear-filter", "0", "--screen", "backlit",
                        "--fullscreen=2"}));
  EXPECT_EQ(slurp(at("config.ini")), text);

  // The first run appended options to args, so the list is set afresh.
  args = {"p", "--launcher"};  // "--launcher" beats the saved skip
  run(args);
  EXPECT_EQ(fake.calls(), 1);
}

// After "Skip on Boot" the dialog says to set "SkipLauncher = 0" in config.ini to bring the
// launcher back; the line works wherever the player adds it to the section the program wrote.
TEST_F(LauncherRoad, TheSkipDialogsAdviceBringsTheLauncherBack) {
  dir.write("rom.cfg", "game.gba\n");
  FakeWindow fake(VANTRO_LAUNCHER_CLOSED);
  Args args{"p"};
  dir.write("config.ini", "[Launcher]\nscale = 3\nskip_launcher = 1\n");
  run(args);
  ASSERT_EQ(fake.calls(), 0) << "the saved skip holds";
  // The advised line is tried after and before the saved skip_launcher = 1. Letting the last line
  // win would fail the second text, so SkipLauncher = 0 has to count in either place.
  const char* advised[] = {
      "[Launcher]\nscale = 3\nskip_launcher = 1\nSkipLauncher = 0\n",
      "[Launcher]\nSkipLauncher = 0\nscale = 3\nskip_launcher = 1\n",
  };
  // The fake counts calls over its whole life, so the expected total grows from 1 to 2 across the
  // two texts.
  int shown = 0;
  for (const char* text : advised) {
    SCOPED_TRACE(text);
    dir.write("config.ini", text);
    args = {"p"};
    run(args);
    EXPECT_EQ(fake.calls(), ++shown);
  }
}

TEST_F(LauncherRoad, ReadOnlyFolderKeepsConfigIniAndTheGameStillStarts) {
  dir.write("config.ini", kKeyMapAndTouch);
  FakeWindow fake(VANTRO_LAUNCHER_PLAY, [&](VantroLauncherCSettings* s, char* out) {
    std::strcpy(out, game.c_str());
    put(s->bios_path, bios);
  });
  ::chmod(folder.c_str(), 0500);
  FailingWrites failing;  // the read-only folder as root sees it
  Args args{"p"};
  // The result is kept and checked later, so that no assertion comes between the two chmod calls
  // and the folder gets its permissions back for the reads and the clean-up.
  const int result = run(args);
  const std::string err = failing.finish();
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(slurp(at("config.ini")), kKeyMapAndTouch);
  EXPECT_FALSE(fs::exists(at("rom.cfg")));
  // One line for each file that could not be written, counted by newlines.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;  // config.ini, rom.cfg, bios.cfg
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(err.rfind("[gbavantro:launcher] ", 0), 0u) << err;
  // Only the first five arguments are compared: the choices reach the game although they could not
  // be saved. The settings options follow them.
  EXPECT_EQ(Args(args.begin(), args.begin() + 5), (Args{"p", "--rom", game, "--bios", bios}));
}

TEST_F(LauncherRoad, UnreadableConfigIniIsNotRewrittenAsIfEmpty) {
  // The filler makes the file a little larger than 1 MiB (1048576 bytes), and ';' starts a comment
  // line in an ini file. The key map comes first, so losing it would show in the comparison.
  const std::string big = "[KeyMap]\nPause = 19\n" + std::string((1u << 20) + 10, ';');
  dir.write("config.ini", big);
  // PLAY is the result that normally rewrites config.ini, which gives this run its chance to
  // replace the file with a lone [Launcher] section.
  FakeWindow fake(VANTRO_LAUNCHER_PLAY);
  ::testing::internal::CaptureStderr();
  Args args{"p"};
  run(args);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(at("config.ini")), big);
}

TEST_F(LauncherRoad, PatchedImageRunsWhileRomCfgKeepsTheSource) {
  options.patch_support = true;
  const std::string patched = dir.write("patched.gba", "patched");
  FakeWindow fake(VANTRO_LAUNCHER_PLAY, [&](VantroLauncherCSettings* s, char* out) {
    std::strcpy(out, patched.c_str());
    s->rom_patch_enabled = 1;
    put(s->rom_patch_path, "fix.ips");
    // Source and output differ here: the window returns the patched image as the ROM to run and
    // names the original separately.
    put(s->rom_patch_source, game);
    put(s->patched_rom_sha1, "fedcba9876543210fedcba9876543210fedcba98");
    put(s->patched_rom_crc32, "1234abcd");
  });
  Args args{"p"};
  ASSERT_EQ(run(args), 0);
  EXPECT_EQ(fake.last().config.offers_rom_patch, 1);
  // The run itself creates this folder, as the test never does.
  EXPECT_TRUE(fs::is_directory(at("mods/rom-patches")));
  // The hashes of the patched image go along with its path.
  EXPECT_EQ(Args(args.begin(), args.begin() + 7), (Args{"p", "--rom", patched, "--rom-sha1",
                                                        "fedcba9876543210fedcba9876543210fedcba98", "--rom-crc32",
                                                        "1234abcd"}));
  // Remembering the patched image instead would make the next launch start from a file that is
  // already patched.
  EXPECT_EQ(slurp(at("rom.cfg")), game + "\n");
  EXPECT_NE(slurp(at("config.ini")).find("rom_patch_enabled = 1\nrom_patch_path = fix.ips\n"), std::string::npos);
}

TEST_F(LauncherRoad, SolarSectionOnlyWithASolarSensor) {
  dir.write("config.ini", "[Solar]\nzip = 10001\nsource = manual\nfull_sun = 0\nextra = 1\n");
  // The country is emptied on purpose: without the sensor this must not touch the file, and with
  // it the section is written with country = us.
  FakeWindow fake(VANTRO_LAUNCHER_PLAY, [](VantroLauncherCSettings* s, char*) { s->solar_country[0] = '\0'; });
  Args args{"p"};
  run(args);
  EXPECT_EQ(fake.last().config.offers_solar, 0);
  // Without the sensor the saved zip is not shown to the window, yet the section stays in the file
  // word for word, as the next check proves.
  EXPECT_STREQ(fake.last().settings_in.solar_zip, "");
  EXPECT_EQ(slurp(at("config.ini")).rfind("[Solar]\nzip = 10001\nsource = manual\nfull_sun = 0\nextra = 1\n\n", 0), 0u);

  options.solar_sensor = true;
  // The same args and the config.ini left by the first run are used again; only solar_sensor has
  // changed.
  run(args);
  EXPECT_EQ(fake.last().config.offers_solar, 1);
  EXPECT_STREQ(fake.last().settings_in.solar_zip, "10001");
  EXPECT_EQ(fake.last().settings_in.solar_source, 1);
  const std::string text = slurp(at("config.ini"));
  // With the sensor the section is rewritten at the end of the file: country and manual_step are
  // added, full_sun = 0 becomes 900, and the unknown key extra is kept.
  const std::string solar = "[Solar]\nzip = 10001\ncountry = us\nsource = manual\nmanual_step = 0\nfull_sun = 900\nextra = 1\n";
  // An ASSERT, because the subtraction below is unsigned and would wrap round if the file were
  // shorter than the section.
  ASSERT_GE(text.size(), solar.size());
  EXPECT_EQ(text.substr(text.size() - solar.size()), solar);
  EXPECT_NE(text.find("[Launcher]\n"), std::string::npos);
}

}  // namespace
}  // namespace gbavantro_seam
