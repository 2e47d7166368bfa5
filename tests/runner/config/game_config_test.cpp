// game.toml and its region overlays: the reader's own grammar with its quirks, path
// resolution against the file's folder, and which failures end a run.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "runner/config/args_build.h"
#include "runner/config/game_config.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the folder, the record and the error text
// start fresh. Within one test they carry over from call to call.
class GameConfig : public ::testing::Test {
 protected:
  // Applies one file written into the temporary folder.
  bool apply(const std::string& text, std::string* region = nullptr) {
    // The file name and the record are the same on each call, so a second apply in one test layers
    // its keys over what the first one left.
    const std::string path = dir.write("game.toml", text);
    return apply_toml_file(path, &args, region, &error);
  }
  // Gives the form the reader is expected to store: joined to the folder and normalised as text.
  // The disk is not consulted, so the named files need not exist.
  std::string in_dir(const std::string& relative) const {
    return (dir.path() / relative).lexically_normal().string();
  }

  testing::TempDir dir;
  Args args;
  std::string error;
};

TEST_F(GameConfig, QuotesAndComments) {
  ASSERT_TRUE(apply(
      "[rom]\n"
      "path = \"roms/a#b.gba\"  # the quoted '#' stays\n"
      "[bios]\n"
      "path = bios/x#y.bin\n"
      "[game]\n"
      "short_name = \"abc # still a string\n"
      "[video]\n"
      "screen = \"\"\n"))
      << error;
  EXPECT_EQ(args.rom_path, in_dir("roms/a#b.gba"));
  // Without quotes a '#' starts a comment even in the middle of a word, so bios/x#y.bin is cut to
  // bios/x.
  EXPECT_EQ(args.bios_path, in_dir("bios/x"));
  EXPECT_EQ(args.short_name, "\"abc # still a string");  // a lone quote is kept, and hides the '#'
  EXPECT_EQ(args.screen, "");
}

TEST_F(GameConfig, ValueForms) {
  // Set beforehand so that an ignored key can be told from an applied one: the first two values
  // must survive the file, the third must not.
  args.view_width = 300;
  args.rom_path = "kept.gba";
  args.rom_sha1 = "from-launch-description";
  // The key before any table, the unknown table and the last line without '=' must all be passed
  // over without failing the file.
  ASSERT_TRUE(apply(
      "ignored = before any table\n"
      "[rom]\n"
      "sha1 = TBD\n"
      "path = TBD\n"
      "crc32 = 0xC0FFEE\n"
      "[bios]\n"
      "sha1 = \"ABCDEF\"\n"
      "crc32 = nonsense\n"
      "hle = TRUE\n"
      "hle_keep_intro = 1\n"
      "skip_intro = false\n"
      "[video]\n"
      "view_width = 200\n"
      "sharp_filter = yes\n"
      "affine_filter = true\n"
      "resize_view = 1\n"
      "[audio]\n"
      "shadow = true\n"
      "[unknown]\n"
      "shadow = false\n"
      "[save]\n"
      "type = FLASH1M\n"
      "size = 0x20000\n"
      "a line without an equals sign\n"))
      << error;
  EXPECT_EQ(args.rom_sha1, "");        // TBD empties: the launch will be refused
  EXPECT_EQ(args.rom_path, "kept.gba");  // an empty path is ignored
  EXPECT_EQ(args.rom_crc32, 0xC0FFEEu);
  EXPECT_EQ(args.bios_sha1, "abcdef");
  // An unreadable checksum becomes 0 and reading goes on, unlike a bad [save] key, which fails the
  // file.
  EXPECT_EQ(args.bios_crc32, 0u);
  // Only the exact spellings true and 1 switch a flag on here; TRUE and yes both read as false.
  EXPECT_FALSE(args.bios_hle);
  EXPECT_TRUE(args.bios_hle_keep_intro);
  EXPECT_EQ(args.bios_skip_intro, 0);  // false means "play the intro", not "not given"
  EXPECT_EQ(args.view_width, 300);     // below 240: ignored
  EXPECT_FALSE(args.sharp_filter);
  EXPECT_TRUE(args.affine_filter);
  EXPECT_TRUE(args.resize_view);
  // The same key under [unknown] says false and comes later, so this also shows that keys are
  // matched together with their table.
  EXPECT_TRUE(args.audio_shadow);
  ASSERT_TRUE(args.save_type.has_value());
  EXPECT_EQ(*args.save_type, gba::SaveType::flash1m);
  // 0x20000 is 131072, the 128 KiB of a flash1m chip; sizes may be written in hexadecimal.
  EXPECT_EQ(args.save_size, 131072u);
}

TEST_F(GameConfig, WidescreenAndRepeatedKeys) {
  // Each widescreen unit adds a column on both sides of the 240 pixel screen, so 40 gives 240 + 2
  // * 40 = 320. The table may be opened again: -1 is ignored there, then 0x100 replaces 320 with
  // 256.
  ASSERT_TRUE(apply("[video]\nwidescreen = 40\n[video]\nwidescreen = -1\nview_width = 0x100\n")) << error;
  EXPECT_EQ(args.view_width, 256);
  // 240 + 2 * 1073741704 is 2147483648, one more than a 32-bit int holds, so the second value is
  // ignored and the 320 from the first stays.
  ASSERT_TRUE(apply("[video]\nwidescreen = 40\nwidescreen = 1073741704\n")) << error;
  EXPECT_EQ(args.view_width, 320);
}

TEST_F(GameConfig, CrlfReadsLikeLf) {
  const std::string lf = "[game]\nshort_name = abc\ndefault_region = EU\n[rom]\npath = r.gba\nsha1 = AA\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  std::string region_lf;
  ASSERT_TRUE(apply(lf, &region_lf));
  // Keep a copy and reset the record, or values left from the LF pass could hide a key that the
  // CRLF pass failed to read.
  const Args from_lf = args;
  args = Args{};
  std::string region_crlf;
  ASSERT_TRUE(apply(crlf, &region_crlf));
  // A carriage return left on the value would make this "EU\r", and no overlay file would match
  // that region.
  EXPECT_EQ(region_crlf, "EU");
  EXPECT_EQ(region_lf, region_crlf);
  EXPECT_EQ(args.short_name, from_lf.short_name);
  EXPECT_EQ(args.rom_path, from_lf.rom_path);
  EXPECT_EQ(args.rom_sha1, "aa");
}

TEST_F(GameConfig, BadSaveKeysFailTheFileAndKeepEarlierKeys) {
  // Keys are applied line by line with no rollback. "flash" alone is refused because it does not
  // say which of the two flash sizes is meant.
  const std::string path = dir.write("game.toml", "[save]\nsize = 512\ntype = flash\nsize = 4\n");
  EXPECT_FALSE(apply_toml_file(path, &args, nullptr, &error));
  EXPECT_EQ(error, "invalid [save].type value \"flash\" in " + path + " (expected sram|eeprom|flash512|flash1m)");
  EXPECT_EQ(args.save_size, 512u);  // applied before the failing key; the later one never was

  // The whole value must be a number; a unit suffix such as K is not understood.
  const std::string sized = dir.write("sized.toml", "[save]\nsize = 128K\n");
  EXPECT_FALSE(apply_toml_file(sized, &args, nullptr, &error));
  EXPECT_EQ(error, "invalid [save].size value in " + sized);
}

TEST_F(GameConfig, UnopenableFiles) {
  // A folder gets its own wording because on Linux opening one for reading can succeed, which
  // leaves no system error to report.
  EXPECT_FALSE(apply_toml_file(dir.path(), &args, nullptr, &error));
  EXPECT_EQ(error, "could not open config " + dir.path().string() + ": is a folder");
  EXPECT_FALSE(apply_toml_file(dir.file("nope.toml"), &args, nullptr, &error));
  EXPECT_EQ(error, "could not open config " + dir.file("nope.toml") + ": No such file or directory");
}

TEST_F(GameConfig, ResolvePaths) {
  // Dots are resolved as text, so none of these folders has to exist. An absolute path ignores the
  // base.
  EXPECT_EQ(resolve_config_path("/games/v", "roms/../roms/./x.gba"), "/games/v/roms/x.gba");
  EXPECT_EQ(resolve_config_path("/games/v", "/abs/x.gba"), "/abs/x.gba");
  EXPECT_EQ(resolve_config_path("/games/v/config", "../bios.bin"), "/games/v/bios.bin");
}

// Overlays from config/ beside the main file, applied in order, later ones winning; their
// relative paths resolve against config/.
TEST_F(GameConfig, RegionOverlays) {
  fs::create_directories(dir.path() / "config");
  // The region and short name given here choose the overlays: EU.toml, then abc_x_EU.toml, then
  // abcx_EU.toml with the underscore taken out.
  dir.write("game.toml",
            "[game]\nshort_name = abc_x\ndefault_region = EU\n[rom]\npath = main.gba\n[video]\nscreen = main\n");
  // Changing the region from inside an overlay must not redirect the chain, so JP.toml stays
  // unread.
  dir.write("config/EU.toml", "[video]\nscreen = region\nview_width = 300\n[game]\ndefault_region = JP\n");
  // The new short name is stored in the record, but the overlay names still come from abc_x, so
  // zzz_EU.toml stays unread.
  dir.write("config/abc_x_EU.toml", "[video]\nscreen = named\n[game]\nshort_name = zzz\n");
  dir.write("config/abcx_EU.toml", "[video]\nscreen = reduced\n[bios]\npath = ../firmware/b.bin\n");
  dir.write("config/JP.toml", "[video]\nscreen = never\n");
  dir.write("config/zzz_EU.toml", "[video]\nscreen = never\n");

  args.config_path = dir.file("game.toml");
  ASSERT_TRUE(load_config(&args, &error)) << error;
  EXPECT_EQ(args.screen, "reduced");
  // Only the first overlay sets the width; later ones replace just the keys they contain.
  EXPECT_EQ(args.view_width, 300);
  EXPECT_EQ(args.short_name, "zzz");
  EXPECT_EQ(args.rom_path, in_dir("main.gba"));
  EXPECT_EQ(args.bios_path, in_dir("firmware/b.bin"));
}

TEST_F(GameConfig, FailingOverlayStopsTheRest) {
  fs::create_directories(dir.path() / "config");
  dir.write("game.toml", "[game]\nshort_name = a_b\ndefault_region = US\n");
  dir.write("config/US.toml", "[save]\ntype = bogus\n");
  // This overlay comes after US.toml in the order, so its screen value would show up if loading
  // went on past the failure.
  dir.write("config/a_b_US.toml", "[video]\nscreen = never\n");
  args.config_path = dir.file("game.toml");
  EXPECT_FALSE(load_config(&args, &error));
  EXPECT_NE(error.find("invalid [save].type value \"bogus\""), std::string::npos);
  EXPECT_EQ(args.screen, "");
}

TEST_F(GameConfig, MissingFiles) {
  args.config_path = "";
  EXPECT_TRUE(load_config(&args, &error));
  // An empty path and a bare game.toml that is not there both succeed without loading anything,
  // while the full path to other.toml is reported as missing.
  args.config_path = "game.toml";
  fs::current_path(dir.path());  // no game.toml here
  EXPECT_TRUE(load_config(&args, &error));
  args.config_path = dir.file("other.toml");
  EXPECT_FALSE(load_config(&args, &error));
  EXPECT_EQ(error, "config file does not exist: " + dir.file("other.toml"));
}

// Through the whole build: a malformed existing file is an error, a missing one is not, and
// the command line beats the file.
TEST_F(GameConfig, BuildArgsOrder) {
  fs::current_path(dir.path());
  dir.write("game.toml", "[video]\nscreen = unlit\nwidescreen = 40\n[rom]\nsha1 = TBD\n");
  const RunOptions options = game_run_options();
  std::string a0 = "prog", a1 = "--screen", a2 = "classic";
  // argv needs writable characters, hence the named strings, which must outlive the call. The
  // closing null is not counted in the 3.
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  ASSERT_TRUE(build_args(3, argv, options, &args, &error)) << error;
  EXPECT_EQ(args.screen, "classic");
  // No width is given on the command line, so the file's 240 + 2 * 40 remains.
  EXPECT_EQ(args.view_width, 320);
  EXPECT_EQ(args.rom_sha1, "");

  dir.write("broken.toml", "[save]\nsize = x\n");
  std::string b1 = "broken.toml", m1 = "missing.toml";
  char* broken[] = {a0.data(), b1.data(), nullptr};
  EXPECT_FALSE(build_args(2, broken, options, &args, &error));
  // The argument was a bare name, but the error gives the full path, resolved against the current
  // folder.
  EXPECT_EQ(error, "invalid [save].size value in " + in_dir("broken.toml"));
  char* missing[] = {a0.data(), m1.data(), nullptr};
  EXPECT_TRUE(build_args(2, missing, options, &args, &error)) << error;
}

}  // namespace
}  // namespace gbavantro
