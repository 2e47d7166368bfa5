// The glue's decisions that need no launcher window: whether it shows, where its files are,
// game.toml's path values and the options the choices become.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "launcher/boot/boot_glue.h"
#include "launcher/core/launcher_records.h"
#include "launcher/boot/seam_args.h"
#include "launcher/boot/seam_toml.h"
#include "launcher/glue_fake_window.h"
#include "runner/services/netplay_session.h"
#include "support/temp_dir.h"

namespace gbavantro_seam {
namespace {

namespace fs = std::filesystem;
using gbavantro::testing::TempDir;
using Args = std::vector<std::string>;

// Pins down what is settled before a launcher window exists: whether one is wanted, which files
// and paths apply, and which command-line options the saved settings turn into. Most tests are
// tables of inputs compared with complete results, so odd but relied-on behaviour is fixed by
// exact strings. A fake window counts the attempts to show the launcher, and temporary folders
// hold the files. The environment variable belongs to the whole process, so the skip test sets or
// unsets it for every case and clears it at the end.
TEST(BootDecision, SkipMatrix) {
  struct Case {
    Args args;
    const char* env;  // GBAVANTRO_NO_LAUNCHER; nullptr = unset
    bool netplay;
    bool shows;
    // What remains for the game: the two launcher switches are taken out and everything else keeps
    // its place.
    Args left;
  };
  // Between the two switches the later one wins, but "--rom" hides the launcher even after
  // "--launcher". Names match whole and by case, so "--romx" and "--Launcher" are passed through.
  // In the environment an empty value, "0" and "0x" still show the launcher, while "1" and "y"
  // hide it.
  const Case cases[] = {
      {{"p"}, nullptr, false, true, {"p"}},
      {{"p", "--no-launcher"}, nullptr, false, false, {"p"}},
      {{"p", "--no-launcher", "--launcher"}, nullptr, false, true, {"p"}},
      {{"p", "--launcher", "--rom", "x.gba"}, nullptr, false, false, {"p", "--rom", "x.gba"}},
      {{"p", "--romx", "--Launcher", "--frames=3"}, nullptr, false, true, {"p", "--romx", "--Launcher", "--frames=3"}},
      {{"p", "-h"}, nullptr, false, false, {"p", "-h"}},
      {{"p", "--tcp", "1"}, nullptr, false, false, {"p", "--tcp", "1"}},
      {{"p"}, "", false, true, {"p"}},
      {{"p"}, "0", false, true, {"p"}},
      {{"p"}, "0x", false, true, {"p"}},
      {{"p"}, "1", false, false, {"p"}},
      {{"p"}, "y", false, false, {"p"}},
      {{"p", "--launcher"}, "1", false, true, {"p"}},
      {{"p", "--launcher"}, nullptr, true, false, {"p"}},  // an active hand-off beats "--launcher"
      {{}, nullptr, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " env=" + (c.env ? c.env : "unset"));
    if (c.env != nullptr) {
      ::setenv("GBAVANTRO_NO_LAUNCHER", c.env, 1);
    } else {
      ::unsetenv("GBAVANTRO_NO_LAUNCHER");
    }
    gbavantro::RunOptions options;
    if (c.netplay) {
      options.netplay_session = std::make_shared<gbavantro::NetplaySession>();
      options.netplay_session->active = 1;
    }
    TempDir dir;
    FakeWindow fake(VANTRO_LAUNCHER_NO_WINDOW);
    // A copy, because the call edits the list in place and the case is still needed for the trace.
    Args args = c.args;
    EXPECT_EQ(gbavantro_launcher_preboot_in(args, options, dir.path().string()), 0);
    EXPECT_EQ(fake.calls(), c.shows ? 1 : 0);
    EXPECT_EQ(args, c.left);
    EXPECT_TRUE(fs::is_empty(dir.path())) << "a decision alone writes nothing";
  }
  ::unsetenv("GBAVANTRO_NO_LAUNCHER");
  gbavantro::RunOptions idle;
  idle.netplay_session = std::make_shared<gbavantro::NetplaySession>();  // present, not active
  EXPECT_TRUE(launcher_wanted(LauncherArgScan{}, idle));
}

TEST(BootPaths, ConfigFilesAndRememberedPaths) {
  TempDir dir;
  const std::string folder = dir.path().string();
  // A null and an empty name both fall back to the default; a relative name is joined to the
  // folder and an absolute one stands alone.
  EXPECT_EQ(config_file_path(folder, nullptr, "config.ini"), folder + "/config.ini");
  EXPECT_EQ(config_file_path(folder, "", "config.ini"), folder + "/config.ini");
  EXPECT_EQ(config_file_path(folder, "sub/my.ini", "config.ini"), folder + "/sub/my.ini");
  EXPECT_EQ(config_file_path(folder, "/etc/x.ini", "config.ini"), "/etc/x.ini");

  dir.write("demo.gba", "x");
  fs::create_directories(dir.path() / "sub");
  // canonical needs an existing file, so demo.gba is written first. It also resolves links in the
  // temporary folder's own path, as the expected results require.
  const std::string demo = fs::canonical(dir.path() / "demo.gba").string();
  struct Case {
    std::string text;
    std::string path;
  };
  // Only the first line counts, and blanks, tabs and carriage returns are trimmed from its end
  // alone. A name whose file does not exist gives an empty path, not an error.
  const Case cases[] = {
      {"demo.gba\r\n", demo},
      {"demo.gba \t\r\nnext\n", demo},
      {"sub/../demo.gba", demo},
      {demo + "\n", demo},
      {" demo.gba\n", ""},  // leading blanks stay part of the name
      {"gone.gba\n", ""},
      {"\n", ""},
      {"", ""},
      {std::string(4097, 'a') + "\n", ""},  // over the line bound
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(remembered_path(dir.write("rom.cfg", c.text)), c.path);
  }
  EXPECT_EQ(remembered_path(dir.file("missing.cfg")), "");
}

TEST(BootPaths, GameConfigIsSoughtInTheWorkingFolderThenBesideAndAboveTheExecutable) {
  TempDir dir;
  fs::create_directories(dir.path() / "bin");
  const std::string bin = (dir.path() / "bin").string();
  // The odd file name matters: the search also covers the process's working folder, where a common
  // name might really exist.
  EXPECT_EQ(find_game_config("gbavantro-no-such.toml", bin), "");
  dir.write("gbavantro-no-such.toml", "");
  EXPECT_EQ(find_game_config("gbavantro-no-such.toml", bin), (dir.path() / "gbavantro-no-such.toml").string());
  // With both files present the one beside the executable wins over the one above it. Empty files
  // do, since only their presence is tested.
  dir.write("bin/gbavantro-no-such.toml", "");
  EXPECT_EQ(find_game_config("gbavantro-no-such.toml", bin), bin + "/gbavantro-no-such.toml");

  EXPECT_EQ(toml_relative_path("/a/b/game.toml", ""), "");
  // Worked out on the text alone, as none of these folders need exist: from /a/b, "../c/./d.gba"
  // becomes /a/c/d.gba. An empty value stays empty instead of turning into the folder.
  EXPECT_EQ(toml_relative_path("/a/b/game.toml", "../c/./d.gba"), "/a/c/d.gba");
  EXPECT_EQ(toml_relative_path("/a/b/game.toml", "/x//y.gba"), "/x/y.gba");
}

TEST(GameToml, PathValuesAndTheirQuirks) {
  TempDir dir;
  const std::string here = fs::weakly_canonical(dir.path()).string();
  struct Case {
    const char* text;
    const char* table;
    std::string value;
  };
  // The value runs from the first double quote to the last one on the line, which is why a quoted
  // word in a trailing comment ends up inside it. Single quotes and bare words give nothing, yet a
  // later proper line of the same key is still found. Table and key names must match exactly, so
  // "[ rom ]", "Path" and "paths" do not count.
  const Case cases[] = {
      {"[rom]\npath = \"game.gba\"\n", "rom", here + "/game.gba"},
      {"[rom]\npath = 'game.gba'\n", "rom", ""},
      {"[rom]\npath = game.gba\n", "rom", ""},
      {"path = \"a.gba\"\n[rom]\n", "rom", ""},
      {"[bios]\npath = \"b.bin\"\n", "rom", ""},
      {"[bios]\npath = \"b.bin\"\n", "bios", here + "/b.bin"},
      {"[rom]\npath = \"a.gba\" # was \"b.gba\"\n", "rom", here + "/a.gba\" # was \"b.gba"},
      {"[rom]\nPath = \"a.gba\"\npaths = \"b.gba\"\n", "rom", ""},
      {"[rom]\n  path \t = \"a.gba\"\n", "rom", here + "/a.gba"},
      {"[rom] # the cartridge\npath = \"a.gba\"\n", "rom", here + "/a.gba"},
      {"[ rom ]\npath = \"a.gba\"\n", "rom", ""},
      {"[rom\npath = \"a.gba\"\n", "rom", ""},  // no ']': the table stays the empty one
      {"[rom]\npath = x\npath = \"/abs/a.gba\"\n", "rom", "/abs/a.gba"},
      {"[rom]\n# path = \"c.gba\"\n; path = \"d.gba\"\npath = \"\"\n", "rom", ""},
      {"[rom]\r\npath = \"a.gba\"\r\n", "rom", here + "/a.gba"},  // the carriage returns lie outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(toml_path_value(dir.write("game.toml", c.text), c.table, "path"), c.value);
  }
  EXPECT_EQ(toml_path_value(dir.file("none.toml"), "rom", "path"), "");
  // The path stands in the first lines, but the padding takes the file 21 bytes past 1 MiB, and
  // such a file is refused whole, not read in part.
  const std::string big = dir.write("big.toml", "[rom]\npath = \"a.gba\"\n" + std::string(1u << 20, '#'));
  EXPECT_EQ(toml_path_value(big, "rom", "path"), "");
}

gbavantro::RunOptions game_like() {
  gbavantro::RunOptions o;
  // 240 is the width of the Game Boy Advance screen, which ViewOptions also uses for a game that
  // cannot resize its view.
  o.resize_view_max_width = 240;
  return o;
}

Args appended(const SeamConfig& c, const gbavantro::RunOptions& o) {
  // The list starts with a program name, as a real command line does; it is removed again so that
  // the expected lists hold only what was appended.
  Args args{"p"};
  seam_append_setting_args(args, c, o);
  args.erase(args.begin());
  return args;
}

TEST(SettingArgs, ThisGamesDefaultsAndSingleOptions) {
  const SeamConfig defaults;
  EXPECT_EQ(appended(defaults, game_like()),
            (Args{"--scale", "3", "--volume", "100", "--linear-filter", "0", "--screen", "raw"}));
  SeamConfig c;
  // Values outside the usual range: the volume is passed on as it is, while any non-zero filter
  // value becomes 1. Fullscreen is a single word with "=", unlike the other options, and is left
  // out at 0.
  c.fullscreen = 2;
  c.volume = -5;
  c.linear_filter = 7;
  c.screen = 3;
  EXPECT_EQ(appended(c, game_like()),
            (Args{"--scale", "3", "--volume", "-5", "--linear-filter", "1", "--screen", "backlit", "--fullscreen=2"}));
  gbavantro::RunOptions rows = game_like();
  // These options appear only when the game offers their rows, which is why the calls above lack
  // them.
  rows.sharp_filter_row = rows.affine_filter_row = rows.gyro_row = true;
  c = SeamConfig{};
  c.sharp_filter = 1;
  c.affine_filter = 0;
  EXPECT_EQ(appended(c, rows), (Args{"--scale", "3", "--volume", "100", "--linear-filter", "0", "--sharp-filter", "1",
                                     "--affine-filter", "0", "--screen", "raw", "--gyro-sensitivity", "1.000000"}));
}

TEST(SettingArgs, ViewOptions) {
  // Out of order on purpose: the first entry is neither the smallest nor 240, so a fallback to it
  // shows up as 400.
  static const std::uint16_t kPresets[] = {400, 240, 320};
  struct Case {
    const char* name;
    bool adaptive_offered, resize, presets;
    std::int32_t adaptive, widescreen, fullscreen, aspect;
    Args tail;
  };
  // The tail depends on what the game offers as much as on the setting: an adaptive view that is
  // not offered falls back to the plain widescreen width of 300. With resize and a window, aspect
  // index 2 picks the third preset, so "--view-width 320" follows "--resize-view"; in fullscreen
  // no width is added.
  const Case cases[] = {
      {"adaptive not offered: the plain wide view", false, false, false, 1, 1, 0, 0, {"--view-width", "300"}},
      {"adaptive, resize, fullscreen: no width after resize", true, true, true, 1, 1, 1, 0, {"--resize-view"}},
      {"adaptive, resize, windowed: preset follows", true, true, true, 1, 0, 0, 2, {"--resize-view", "--view-width", "320"}},
      {"adaptive without resize, wide: widescreen width", true, false, false, 1, 1, 0, 0, {"--view-width", "300"}},
      {"presets: a negative index takes the first", false, false, true, 0, 0, 0, -1, {"--view-width", "400"}},
      {"presets: an index past the end takes the first", false, false, true, 0, 0, 0, 3, {"--view-width", "400"}},
      {"presets: exactly 240 adds nothing", false, false, true, 0, 0, 0, 1, {}},
      {"wide with resize, not adaptive", false, true, false, 0, 1, 0, 0, {"--resize-view"}},
      {"not wide", false, true, false, 0, 0, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    gbavantro::RunOptions o = game_like();
    o.adaptive_view_offered = k.adaptive_offered;
    o.resize_view_capable = k.resize;
    o.resize_view_max_width = k.resize ? 400 : 240;
    o.widescreen_width = 300;
    if (k.presets) {
      o.view_presets = kPresets;
      o.aspect_count = 3;
    }
    SeamConfig c;
    c.adaptive_view = k.adaptive;
    c.widescreen = k.widescreen;
    c.fullscreen = k.fullscreen;
    c.aspect_index = k.aspect;
    Args args = appended(c, o);
    // Scale, volume, filter and screen take two words each, eight in all, and fullscreen adds one
    // more.
    const std::size_t fixed = k.fullscreen != 0 ? 9 : 8;
    // Must stop the test here, since the iterator below would otherwise run past the end of a
    // shorter list.
    ASSERT_GE(args.size(), fixed);
    EXPECT_EQ(Args(args.begin() + static_cast<std::ptrdiff_t>(fixed), args.end()), k.tail);
  }
}

}  // namespace
}  // namespace gbavantro_seam

namespace gbavantro_seam {
namespace {

TEST(ProfileApply, SetsTheGameBoyAdvanceIdentityAndNothingElse) {
  VantroLauncherCConfig before;
  // A non-zero pattern, so that a field wrongly cleared shows up too. The pointers in it are
  // invalid, and the strings may be read only once launcher_profile_apply has set them.
  std::memset(&before, 0x5A, sizeof before);
  VantroLauncherCConfig after = before;
  launcher_profile_apply(&after);
  EXPECT_STREQ(after.media_noun, "ROM");
  EXPECT_STREQ(after.system_id, "gba");
  EXPECT_STREQ(after.system_name, "GAME BOY ADVANCE");
  EXPECT_EQ(after.player_count, 1);
  EXPECT_EQ(after.offers_screen_kind, 1);
  EXPECT_EQ(after.offers_system_panel, 1);
  // Every other byte is as it was.
  after.media_noun = before.media_noun;
  after.system_id = before.system_id;
  after.system_name = before.system_name;
  after.player_count = before.player_count;
  after.offers_screen_kind = before.offers_screen_kind;
  after.offers_system_panel = before.offers_system_panel;
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

}  // namespace
}  // namespace gbavantro_seam
