// config.ini's [Launcher] and [Solar] sections: what the readers take from hand-made files and
// the exact bytes the writers leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "launcher/boot/seam_config.h"
#include "launcher/boot/seam_text.h"
#include "launcher/failing_writes.h"
#include "support/temp_dir.h"

namespace gbavantro_seam {
namespace {

using gbavantro::testing::TempDir;

// Reads the whole file as raw bytes, so the golden comparisons see carriage returns and empty
// lines exactly as they were written. A file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The section a save writes for a record holding the defaults with the -1 values resolved.
const std::string kDefaultSection =
    "[Launcher]\nscale = 3\nfullscreen = 0\nlinear_filter = 0\nsharp_filter = 0\naffine_filter = 0\n"
    "screen = raw\nvolume = 100\nskip_launcher = 0\nwidescreen = 0\naspect_index = 0\nadaptive_view = 0\n"
    "netplay_view = 0\ngyro_sensitivity = 1\nassist_tools = 1\nassist_fast_forward_multiplier = 4\n"
    "assist_rewind_key = 30\nassist_fast_key = 31\nassist_rewind_pad = 109\nassist_fast_pad = 111\n"
    "rom_patch_enabled = 0\nrom_patch_path = \n";

// Settles by hand the four fields that a fresh record leaves open, with the values kDefaultSection
// spells out. The other fields come from SeamConfig's own initial values, so a changed default
// there has to be changed in kDefaultSection too.
SeamConfig resolved_defaults() {
  SeamConfig c;
  c.sharp_filter = 0;
  c.affine_filter = 0;
  c.assist_tools = 1;
  c.assist_fast_forward_multiplier = 4;
  return c;
}

// Loads into a fresh record, so a field the text does not set shows its initial value. The same
// config.ini is rewritten on each call, which lets a table of cases share one TempDir.
SeamConfig load_text(const TempDir& dir, const std::string& text) {
  const std::string path = dir.write("config.ini", text);
  SeamConfig c;
  seam_config_load(path, &c);
  return c;
}

// Pins the save rule: every [Launcher] section is cut out, the other lines keep their order, and
// the new section goes to the end after one empty line. For example, [KeyMap], [Launcher], [Touch]
// becomes [KeyMap], [Touch], [Launcher].
TEST(LauncherSection, SaveGoldenFiles) {
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    std::string after;
  };
  const Case cases[] = {
      {"no file: the section alone, no empty line before it", nullptr, kDefaultSection},
      {"[KeyMap] before and [Touch] after an old section",
       "[KeyMap]\nPause = 19\n[Launcher]\nscale = 5\n[Touch]\nopacity = 40\n",
       "[KeyMap]\nPause = 19\n[Touch]\nopacity = 40\n\n" + kDefaultSection},
      {"comments, blanks and unknown keys of the section go; a comment before the first header stays",
       "# mine\n[Launcher]\n; note\n\nfuture_key = 1\nscale = 2\n",
       "# mine\n\n" + kDefaultSection},
      {"two sections leave one, at the end", "[Launcher]\nscale=2\n[A]\nx=1\n [Launcher]\nvolume=5\n",
       "[A]\nx=1\n\n" + kDefaultSection},
      {"a lower-case header is another component's section", "[launcher]\nscale = 7\n",
       "[launcher]\nscale = 7\n\n" + kDefaultSection},
      {"carriage returns at line ends are dropped from kept lines", "[KeyMap]\r\nPause = 19\r\r\n",
       "[KeyMap]\nPause = 19\n\n" + kDefaultSection},
      {"trailing empty lines before a removed section collapse into one",
       "[KeyMap]\nPause = 19\n\n\n\n[Launcher]\nscale = 2\n\n", "[KeyMap]\nPause = 19\n\n" + kDefaultSection},
      {"a line of blanks is not empty", "[A]\n  \n[Launcher]\n", "[A]\n  \n\n" + kDefaultSection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory per case keeps the first case honest: with a shared one, a config.ini from
    // another case could stand where no file is expected.
    TempDir dir;
    const std::string path = dir.file("config.ini");
    if (c.before != nullptr) dir.write("config.ini", c.before);
    // The record is saved without loading the file first, so old values such as scale = 5 must not
    // show up in the result; the section is written from the record alone.
    seam_config_save(path, resolved_defaults());
    EXPECT_EQ(slurp(path), c.after);
  }
}

// Out-of-range values are not all treated alike. Scale goes to the nearer end of 1 to 8 (12 gives
// 8, 0 gives 1) and volume to 0 to 100, but a fullscreen of 3 or -1 falls back to 0. An
// assist_tools of -1 is kept as the unset value, while 5 becomes 1 and -9 becomes -1.
TEST(LauncherSection, LoadTakesItsOwnKeysAndClamps) {
  TempDir dir;
  struct Case {
    const char* text;
    std::int32_t scale, volume, fullscreen, screen, assist_tools, patch;
    float gyro;
  };
  // The first row shows the initial values, so a row that repeats them means its text was ignored.
  // Integers are read up to the first character that does not fit: 1.5 gives 1 and "loud" gives 0.
  // An unknown screen token gives 0 even after a good one, as "Classic" following "backlit" shows.
  // A patch counts as enabled only with a path that is not empty.
  const Case cases[] = {
      {"", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscale=4\n", 4, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nScale=4\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[launcher]\nscale=4\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"scale=4\n[Launcher]\n", 3, 100, 0, 0, -1, 0, 1.0f},  // before any header
      {"[Launcher] old\nscale = 5 ; note\n", 5, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\r\nscale = 6\r\nvolume = 7\r\n", 6, 7, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscale = 12\nvolume = -5\nfullscreen = 3\ngyro_sensitivity = 10\nassist_tools = 5\n", 8, 0, 0, 0, 1,
       0, 4.0f},
      {"[Launcher]\nscale = 0\nfullscreen = -1\ngyro_sensitivity = 0.1\nassist_tools = -9\n", 1, 100, 0, 0, -1, 0,
       0.25f},
      {"[Launcher]\nscale = 1.5\nvolume = loud\n", 1, 0, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscreen = 3\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscreen = backlit\nscreen = Classic\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscreen = classic\n", 3, 100, 0, 4, -1, 0, 1.0f},
      {"[Launcher]\nrom_patch_enabled = 7\nrom_patch_path = a.ips\n", 3, 100, 0, 0, -1, 1, 1.0f},
      {"[Launcher]\nrom_patch_enabled = 7\nrom_patch_path =\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\nscale = 2\n[Launcher]\nscale = 7\n", 7, 100, 0, 0, -1, 0, 1.0f},
      // Bounds: integers saturate instead of wrapping; a value that is not finite reads as 1.
      {"[Launcher]\nvolume = 99999999999999999999\nscale = -99999999999999999999\ngyro_sensitivity = nan\n", 1, 100, 0,
       0, -1, 0, 1.0f},
      {"[Launcher]\ngyro_sensitivity = 1e999\n", 3, 100, 0, 0, -1, 0, 1.0f},
      {"[Launcher]\ngyro_sensitivity = 1e39\n", 3, 100, 0, 0, -1, 0, 1.0f},  // beyond float, finite as double
      {"[Launcher]\ngyro_sensitivity = -inf\n", 3, 100, 0, 0, -1, 0, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const SeamConfig c = load_text(dir, k.text);
    EXPECT_EQ(c.scale, k.scale);
    EXPECT_EQ(c.volume, k.volume);
    EXPECT_EQ(c.fullscreen, k.fullscreen);
    EXPECT_EQ(c.screen, k.screen);
    EXPECT_EQ(c.assist_tools, k.assist_tools);
    EXPECT_EQ(c.rom_patch_enabled, k.patch);
    // The gyro column is the only floating-point one, so it is compared with gtest's small
    // rounding allowance instead of bit for bit.
    EXPECT_FLOAT_EQ(c.gyro_sensitivity, k.gyro);
  }
}

// The skip dialog's advice names the setting "SkipLauncher"; the writer's name is skip_launcher.
// A hand-written SkipLauncher line is the player's latest word and wins wherever it stands.
TEST(LauncherSection, SkipLauncherIsReadUnderBothNames) {
  TempDir dir;
  // The rows move SkipLauncher above, below and into a different section from skip_launcher. The
  // expected value follows the last SkipLauncher line if there is one, and otherwise the last
  // skip_launcher line.
  const struct {
    const char* text;
    std::int32_t skip;
  } cases[] = {
      {"[Launcher]\nskip_launcher = 1\n", 1},
      {"[Launcher]\nSkipLauncher = 1\n", 1},
      {"[Launcher]\nskip_launcher = 1\nSkipLauncher = 0\n", 0},  // added below the written key
      {"[Launcher]\nSkipLauncher = 0\nskip_launcher = 1\n", 0},  // added right under the header
      {"[Launcher]\nSkipLauncher = 0\n[Launcher]\nskip_launcher = 1\n", 0},
      {"[Launcher]\nSkipLauncher = 1\nSkipLauncher = 0\nskip_launcher = 1\n", 0},  // its last line
      {"[Launcher]\nskip_launcher = 0\nskip_launcher = 1\n", 1},
      {"[Launcher]\nskiplauncher = 1\n", 0},  // keys keep their case
      {"[KeyMap]\nSkipLauncher = 1\n", 0},    // another section's key
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(load_text(dir, k.text).skip_launcher, k.skip);
  }

  // The writer keeps its own name: the hand-written line folds into skip_launcher.
  const std::string path = dir.write("config.ini", "[Launcher]\nskip_launcher = 1\nSkipLauncher = 0\n");
  // The file names no other setting, and a load changes only what the file names, so the resolved
  // values set here survive it. Starting from a plain SeamConfig would leave the -1 values in the
  // record, and the golden text assumes they are settled.
  SeamConfig c = resolved_defaults();
  seam_config_load(path, &c);
  seam_config_save(path, c);
  // If the SkipLauncher line stayed in the file, it would keep overriding each later save of
  // skip_launcher, so the whole section has to match, not just the one key.
  EXPECT_EQ(slurp(path), kDefaultSection);
}

TEST(LauncherSection, ValuesKeepTheirTailsOnlyInThePath) {
  TempDir dir;
  // One line tests the number reader, which stops at the blank before the semicolon, and the other
  // the path, which runs to the end of the line. The path line is split at its first equals sign,
  // so the later "x = y" belongs to the value.
  const SeamConfig c = load_text(dir, "[Launcher]\naspect_index = -2 ; x\nrom_patch_path = p a.ips ; x = y\n");
  EXPECT_EQ(c.aspect_index, -2);  // no range check for the others
  EXPECT_EQ(c.rom_patch_path, "p a.ips ; x = y");
}

TEST(LauncherSection, NoClampWhenTheFileDoesNotOpen) {
  TempDir dir;
  SeamConfig c;
  // 40 lies outside 1 to 8, so a clamp that ran despite the failed open would show up as 8.
  c.scale = 40;
  seam_config_load(dir.file("missing.ini"), &c);
  EXPECT_EQ(c.scale, 40);
  // Over 1 MiB counts as unreadable: nothing is read and nothing clamped.
  const std::string big = dir.write("big.ini", "[Launcher]\nscale = 2\n" + std::string(1u << 20, '#'));
  // The text is 21 bytes longer than 1 MiB and has its scale line at the very front. A reader that
  // took just the first part would give 2, so 40 proves that nothing was used.
  seam_config_load(big, &c);
  EXPECT_EQ(c.scale, 40);
}

TEST(LauncherSection, GyroWrittenInShortestForm) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  // Each expected text ends in a newline, so the search for "1" followed by the line end rejects
  // forms such as 1.0 or 1.000000. The first entry spells out std::pair because the element type
  // is deduced from it; the others only convert to it.
  for (const auto& [value, text] : {std::pair{1.0f, "gyro_sensitivity = 1\n"}, {1.5f, "gyro_sensitivity = 1.5\n"},
                                    {0.25f, "gyro_sensitivity = 0.25\n"}}) {
    SeamConfig c = resolved_defaults();
    c.gyro_sensitivity = value;
    seam_config_save(path, c);
    EXPECT_NE(slurp(path).find(text), std::string::npos) << text;
  }
}

// A save has to carry over the other sections, so it must not write when it could not read them
// all. Otherwise the [KeyMap] lines would be lost along with the part that was not read.
TEST(LauncherSection, FilesThatCannotBeReadWholeAreLeftAlone) {
  TempDir dir;
  const std::string big = "[KeyMap]\nPause = 19\n" + std::string((1u << 20) + 1, ';');
  const std::string path = dir.write("config.ini", big);
  ::testing::internal::CaptureStderr();
  seam_config_save(path, resolved_defaults());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp(path), big);
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // message begins with the prefix.
  EXPECT_EQ(err.rfind("[gbavantro:launcher] ", 0), 0u) << err;

  if (::geteuid() != 0) {  // root reads whatever the mode says
    const std::string text = "[KeyMap]\nPause = 19\n";
    // Mode 0200, set next, lets the owner write but not read. The save could therefore overwrite
    // the file, and the unchanged text shows that it held back because of the failed read.
    const std::string locked = dir.write("locked.ini", text);
    ::chmod(locked.c_str(), 0200);
    seam_config_save(locked, resolved_defaults());
    ::chmod(locked.c_str(), 0600);
    // The mode has to be back at 0600 by now, or slurp could not open the file and would return an
    // empty string.
    EXPECT_EQ(slurp(locked), text);
  }
}

// Opening a FIFO for reading normally waits until a writer appears. A reader that opens it that
// way would hang this test instead of failing it.
TEST(LauncherSection, AFifoInPlaceOfTheFileNeitherBlocksNorIsReplaced) {
  TempDir dir;
  const std::string path = dir.file("config.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  SeamConfig c;
  c.scale = 40;
  seam_config_load(path, &c);
  EXPECT_EQ(c.scale, 40);
  ::testing::internal::CaptureStderr();
  seam_config_save(path, resolved_defaults());
  ::testing::internal::GetCapturedStderr();
  // A save that writes a new file and renames it over the old one would leave a regular file here,
  // so the file type is checked as well as the return.
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  // The remembered-path reader follows the same rule: it returns an empty line at once instead of
  // waiting.
  EXPECT_EQ(read_cache_line(path), "");
}

// The file stays as it was when writing fails, and the player gets exactly one line about it: the
// prefix marks its start and the single newline shows that nothing follows.
TEST(LauncherSection, AFailedWriteKeepsTheOldFileAndSaysSo) {
  TempDir dir;
  const std::string text = "[KeyMap]\nPause = 19\n";
  const std::string path = dir.write("config.ini", text);
  FailingWrites failing;
  seam_config_save(path, resolved_defaults());
  const std::string err = failing.finish();
  EXPECT_EQ(slurp(path), text);
  EXPECT_EQ(err.rfind("[gbavantro:launcher] ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(SolarSection, SaveGoldenFiles) {
  // Country and full_sun are left at their initial values, which is why the expected section shows
  // us and 900. Source 1 is written as the word manual, not as a number.
  SeamSolar solar;
  solar.zip = "12345";
  solar.source = 1;
  solar.manual_step = 3;
  const std::string owned = "[Solar]\nzip = 12345\ncountry = us\nsource = manual\nmanual_step = 3\nfull_sun = 900\n";
  struct Case {
    const char* name;
    const char* before;
    std::string after;
  };
  // Unlike the [Launcher] save, this one keeps keys it does not know. The test for a line worth
  // keeping is the equals sign, so "# a = b" and " =3" stay while "; note" goes. Kept lines move
  // behind the owned keys, in the order in which they were found.
  const Case cases[] = {
      {"no section: appended after one empty line", "[Launcher]\nscale = 3\n", "[Launcher]\nscale = 3\n\n" + owned},
      {"unknown keys follow the owned ones; comments without '=' and blank lines go",
       "[Solar]\nzip = 1\nfuture = 2\n; note\n\n  # a = b\nsource = live\n", owned + "future = 2\n  # a = b\n"},
      {"two sections: one at the end with the foreign lines of both in order",
       "[Solar]\na = 1\n[KeyMap]\nx = 1\n[Solar]\nb = 2\n =3\n", "[KeyMap]\nx = 1\n\n" + owned + "a = 1\nb = 2\n =3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("config.ini", c.before);
    seam_solar_save(path, solar);
    EXPECT_EQ(slurp(path), c.after);
  }
}

// Source is matched as an exact word, so Manual and 1 both read as 0, and with two sections the
// later one wins. Full_sun has no range of its own: 0 is accepted, and 99999999999 stops at the
// largest 32-bit value.
TEST(SolarSection, LoadTakesTokensAndNumbersWithoutRanges) {
  TempDir dir;
  const struct {
    const char* text;
    std::int32_t source, full_sun;
    const char* country;
  } cases[] = {
      {"[Solar]\nsource = manual\nfull_sun = 0\ncountry = de\n", 1, 0, "de"},
      {"[Solar]\nsource = Manual\n", 0, 900, "us"},
      {"[Solar]\nsource = 1\n", 0, 900, "us"},
      {"[Solar]\nsource = manual\n[Solar]\nsource = live\n", 0, 900, "us"},
      {"[solar]\nsource = manual\n", 0, 900, "us"},
      {"[Solar]\r\nfull_sun = 99999999999\r\n", 0, 2147483647, "us"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    SeamSolar s;
    seam_solar_load(dir.write("config.ini", k.text), &s);
    EXPECT_EQ(s.source, k.source);
    EXPECT_EQ(s.full_sun, k.full_sun);
    EXPECT_EQ(s.country, k.country);
  }
}

}  // namespace
}  // namespace gbavantro_seam
