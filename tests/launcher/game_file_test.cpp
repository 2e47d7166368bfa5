// Choosing the game file: label, size, header skips, digest lists, disc slots and the
// remembered-path files.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/media/vantroui_digest.h"
#include "model_fixture.h"

namespace {

using launcher_test::image;
using launcher_test::ModelTest;
using launcher_test::sha1_hex;
using launcher_test::slurp;

// Takes its argument by value, so the caller's text keeps its case. The cast to unsigned char is
// needed because toupper is undefined for a negative char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(ModelTest, CartridgeImageIsLabelledMeasuredAndMatchedIgnoringCase) {
  const auto rom = image(16u << 20);
  const std::string path = write("Velocaria (USA).gba", rom);
  const std::string listed = upper(sha1_hex(rom.data(), rom.size()));
  // The list holds a bare pointer into listed, so that string has to stay alive while the model
  // compares. The list is set before the game is chosen because launcher_model_set_rom does the
  // hashing and comparing itself and leaves the result in sha1_ok.
  const char* list[] = {listed.c_str()};
  m()->sha1_list = list;
  m()->sha1_count = 1;

  launcher_model_set_rom(m(), path.c_str());
  EXPECT_TRUE(m()->rom_chosen);
  EXPECT_STREQ(m()->rom_label, "Velocaria (USA).gba");
  // 16u << 20 is 16,777,216 bytes: divided by 1,048,576 that is 16 MB, and 16 * 8 gives 128 Mbit.
  EXPECT_STREQ(m()->rom_size_label, "16.00 MB (128 Mbit)");
  EXPECT_EQ(std::string(m()->rom_sha1_hex), sha1_hex(rom.data(), rom.size()));
  EXPECT_TRUE(m()->sha1_ok);
  EXPECT_EQ(launcher_model_rom_verified(m()), 1);
  EXPECT_EQ(m()->disc_selected, -1);
}

// Each case lists the digest of the bytes after the header, so sha1_ok can become true only if the
// model skips the same number of bytes as the case says.
TEST_F(ModelTest, HeadersAreSkippedBeforeHashing) {
  // 2560 bytes leave 512 after division by 1024, the same remainder as an image with a copier
  // header. The four magic bytes must decide first, so that 16 bytes are skipped here and not 512.
  std::vector<std::uint8_t> ines = image(2048 + 512);
  std::memcpy(ines.data(), "NES\x1A", 4);
  std::vector<std::uint8_t> small_ines = image(100);
  std::memcpy(small_ines.data(), "NES\x1A", 4);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t skip;
  } cases[] = {
      {"copier.gba", image((16u << 20) + 512), 512},  // 512 extra bytes: a copier header
      {"ines_copier_size.nes", ines, 16},            // iNES wins even at size % 1024 == 512
      {"ines.nes", small_ines, 16},
      {"plain.bin", image(1000), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string hex = sha1_hex(c.bytes.data() + c.skip, c.bytes.size() - c.skip);
    const char* list[] = {hex.c_str()};
    m()->sha1_list = list;
    m()->sha1_count = 1;
    // The temporary path returned by write lives until the end of this statement, which is long
    // enough for the call.
    launcher_model_set_rom(m(), write(c.name, c.bytes).c_str());
    EXPECT_STREQ(m()->rom_sha1_hex, hex.c_str());
    EXPECT_TRUE(m()->sha1_ok);
  }
}

TEST_F(ModelTest, ListEntriesMatchOnlyAtFortyCharacters) {
  const auto rom = image(4096);
  const std::string hex = sha1_hex(rom.data(), rom.size());
  const std::string longer = hex + "0";
  const std::string shorter = hex.substr(0, 39);
  // The null entry comes first and must be stepped over. The second entry starts with the whole
  // digest and the third is its first 39 characters, so a comparison that stopped at the end of
  // the shorter text would accept either one.
  const char* list[] = {nullptr, longer.c_str(), shorter.c_str()};
  m()->sha1_list = list;
  m()->sha1_count = 3;
  launcher_model_set_rom(m(), write("game.gba", rom).c_str());
  EXPECT_STREQ(m()->rom_sha1_hex, hex.c_str());
  EXPECT_FALSE(m()->sha1_ok);
  EXPECT_EQ(launcher_model_rom_verified(m()), 0);
}

TEST_F(ModelTest, CrcAndSha256ListsAreCompared) {
  const auto rom = image(3000);
  std::uint8_t sha256[2][32] = {};
  // The real digest goes into the second row, so the match has to come from beyond the first
  // entry.
  vantroui_sha256_compute(rom.data(), rom.size(), sha256[1]);
  m()->sha256_list = sha256;
  m()->sha256_count = 2;
  m()->has_crc32 = 1;
  m()->expected_crc32 = vantroui_crc32_compute(rom.data(), rom.size());
  launcher_model_set_rom(m(), write("game.gba", rom).c_str());
  EXPECT_TRUE(m()->crc_ok);
  EXPECT_TRUE(m()->sha256_ok);
  EXPECT_EQ(launcher_model_rom_verified(m()), 1);
  // Flips one bit of the expected CRC and chooses the same file again, now by its relative name.
  // The SHA-256 list still holds the file's digest, so one failed check is enough to make the game
  // unverified.
  m()->expected_crc32 ^= 1;
  launcher_model_set_rom(m(), "game.gba");
  EXPECT_EQ(launcher_model_rom_verified(m()), 0);
}

TEST_F(ModelTest, ClearingAndUnreadableGames) {
  // An empty path clears the choice, whereas the missing file below still counts as chosen and is
  // labelled with the last part of its path. The size text is "--" in both cases, so it can't be
  // used to tell them apart.
  launcher_model_set_rom(m(), "");
  EXPECT_FALSE(m()->rom_chosen);
  EXPECT_STREQ(m()->rom_label, "(none)");
  EXPECT_STREQ(m()->rom_size_label, "--");
  EXPECT_EQ(m()->disc_selected, -1);

  launcher_model_set_rom(m(), "missing/nothing.gba");
  EXPECT_TRUE(m()->rom_chosen);
  EXPECT_STREQ(m()->rom_label, "nothing.gba");
  EXPECT_STREQ(m()->rom_size_label, "--");

  // A file of zero bytes shows no size, just like one that can't be opened.
  launcher_model_set_rom(m(), write("empty.gba", std::string()).c_str());
  EXPECT_STREQ(m()->rom_size_label, "--");

  // A folder opens with fopen on this system; it is still no game and is never remembered.
  std::filesystem::create_directories(cwd() / "folder.gba");
  launcher_model_set_rom(m(), "folder.gba");
  EXPECT_STREQ(m()->rom_size_label, "--");
  lm_persist_cart_rom(m());
  EXPECT_FALSE(std::filesystem::exists(cwd() / "rom.cfg"));
}

TEST_F(ModelTest, SbiFileWithoutAGameOnlySetsTheMessage) {
  // The extension is in upper case, so it has to be recognised whatever its case. With no disc
  // chosen before it, the path must not become the game.
  launcher_model_set_rom(m(), "track.SBI");
  EXPECT_FALSE(m()->rom_chosen);
  EXPECT_STREQ(m()->job_error, "Select a supported disc first, then select its matching SBI file.");
}

TEST_F(ModelTest, OverlongPathIsNeverOpenedUnderItsCutName) {
  // The first 511 characters name a real file; the whole path names nothing.
  const std::string dir = std::string(200, 'd') + "/" + std::string(200, 'e');
  std::filesystem::create_directories(cwd() / dir);
  // dir is 200 + 1 + 200 = 401 characters; the slash and 109 letters bring cut to exactly 511. The
  // path is split into folders because common file systems limit a single name to 255 bytes.
  const std::string cut = dir + "/" + std::string(511 - dir.size() - 1, 'f');
  // The file has to exist under the cut name: otherwise a path shortened to its first 511
  // characters would fail to open as well and the test would prove nothing.
  write(cut, image(64));
  launcher_model_set_rom(m(), (cut + "-and-more").c_str());
  EXPECT_FALSE(m()->rom_chosen);
  EXPECT_STREQ(m()->rom_path, "");
  EXPECT_STREQ(m()->rom_size_label, "--");
  EXPECT_STRNE(m()->job_error, "");
}

TEST_F(ModelTest, FilesAboveTheCapAreMeasuredButNotHashed) {
  const std::string path = (cwd() / "huge.gba").string();
  // The file is 1 GiB plus 1024 bytes. The extra kilobyte disappears when the size is rounded to
  // two decimals, so the label reads 1024.00 MB, and 1024 * 8 gives 8192 Mbit.
  std::filesystem::resize_file(write("huge.gba", std::string()), (1ull << 30) + 1024);  // sparse
  const char* list[] = {"0000000000000000000000000000000000000000"};
  m()->sha1_list = list;
  m()->sha1_count = 1;
  launcher_model_set_rom(m(), path.c_str());
  EXPECT_STREQ(m()->rom_size_label, "1024.00 MB (8192 Mbit)");
  // An empty digest text stands for "not hashed", and such a game can't match a list entry.
  EXPECT_STREQ(m()->rom_sha1_hex, "");
  EXPECT_FALSE(m()->sha1_ok);
}

TEST_F(ModelTest, AutofillRenumbersTheAnchorsDiscWord) {
  write("Game (Disc 1).cue", "a");
  write("Game (Disc 2).cue", "b");
  write("Other (disc12).cue", "c");
  // The first slot is the anchor whose name is renumbered; the second has an empty path and is the
  // one to fill. For slot index 1 the word becomes "Disc 2", and that file exists.
  const LauncherDiscSlot slots[] = {{0, nullptr, "Game (Disc 1).cue"}, {0, nullptr, ""}};
  m()->profile = &kSystemProfilePsx;
  m()->discs = slots;
  m()->disc_count = 2;
  EXPECT_EQ(launcher_model_autofill_sibling_discs(m()), 1);
  EXPECT_STREQ(launcher_model_disc_path(m(), 1), "Game (Disc 2).cue");
  EXPECT_STREQ(launcher_model_disc_label(m(), 1), "Disc 2");

  // No sibling of this anchor was written, so nothing can be filled in and the result is 0.
  const LauncherDiscSlot twelve[] = {{0, nullptr, "Other (disc12).cue"}, {0, nullptr, ""}};
  m()->discs = twelve;
  // Drops the path found by the first call, so that slot 1 starts out empty again.
  std::memset(m()->disc_paths, 0, sizeof m()->disc_paths);
  EXPECT_EQ(launcher_model_autofill_sibling_discs(m()), 0);
  EXPECT_STREQ(launcher_model_disc_path(m(), 1), "");
}

TEST_F(ModelTest, RememberedPathSkipsAMissingFileAndTakesTheNextCandidate) {
  const std::string game = write("game.gba", image(256));
  // The working folder's file names a game that doesn't exist, so the search has to go on to the
  // one beside the executable. The carriage return is there because the file may have been written
  // with Windows line ends.
  write("rom.cfg", "gone.gba\r\n");
  // The temporary stream is closed at the end of this statement, so the line is on disk before the
  // search reads it.
  std::ofstream(exe() / "rom.cfg") << game << "\n";
  char out[1024];
  ASSERT_EQ(lm_try_cached_rom_name("rom.cfg", out), 1);
  EXPECT_EQ(std::string(out), game);
  EXPECT_EQ(lm_try_cached_rom_name("disc.cfg", out), 0);
}

TEST_F(ModelTest, UnverifiedGameWithNoDigestsIsStillRemembered) {
  write("game.gba", image(512 + 64));
  launcher_model_set_rom(m(), "game.gba");
  // With nothing to compare against, the game counts as unverified, yet it is saved; a list that
  // doesn't match, as in the next test, prevents the saving. The relative name is stored as an
  // absolute path, so it doesn't depend on the folder of a later run.
  EXPECT_EQ(launcher_model_rom_verified(m()), 0);
  lm_persist_cart_rom(m());
  const std::string expected = (cwd() / "game.gba").string() + "\n";
  EXPECT_EQ(slurp(cwd() / "rom.cfg"), expected);
  EXPECT_EQ(slurp(exe() / "rom.cfg"), expected);
}

TEST_F(ModelTest, UnmatchedGameIsNotRememberedAtClose) {
  const char* list[] = {"0000000000000000000000000000000000000000"};
  m()->sha1_list = list;
  m()->sha1_count = 1;
  launcher_model_set_rom(m(), write("game.gba", image(64)).c_str());
  lm_persist_cart_rom(m());
  EXPECT_FALSE(std::filesystem::exists(cwd() / "rom.cfg"));
}

TEST_F(ModelTest, SidecarsAreWrittenAndEmptyTextsRemoveTheirFiles) {
  write("bios.cfg", "old\n");
  // With the BIOS unused its text is empty, so the old bios.cfg has to be deleted and not left
  // with its former content.
  m()->bios_used = false;
  launcher_model_set_rom(m(), write("game.gba", image(64)).c_str());
  lm_persist_setup_sidecars(m());
  const std::string game = (cwd() / "game.gba").string() + "\n";
  EXPECT_EQ(slurp(cwd() / "rom.cfg"), game);
  EXPECT_EQ(slurp(cwd() / "disc.cfg"), game);
  EXPECT_EQ(slurp(exe() / "rom.cfg"), game);
  EXPECT_FALSE(std::filesystem::exists(cwd() / "bios.cfg"));
}

TEST(LauncherFiles, CandidatePathsAndStems) {
  // Sixteen bytes hold "/a/rom.cfg", but "/a/long/folder/rom.cfg" needs 22 characters and the
  // final zero, so that call must return 0. A name that already has a folder or a drive letter is
  // taken as it is, without the folder in front.
  char out[16];
  EXPECT_EQ(lm_cache_candidate_path("/a", "rom.cfg", out, sizeof out), 1);
  EXPECT_STREQ(out, "/a/rom.cfg");
  EXPECT_EQ(lm_cache_candidate_path("/a", "x/rom.cfg", out, sizeof out), 1);
  EXPECT_STREQ(out, "x/rom.cfg");
  EXPECT_EQ(lm_cache_candidate_path("/a", "C:rom", out, sizeof out), 1);
  EXPECT_STREQ(out, "C:rom");
  EXPECT_EQ(lm_cache_candidate_path("/a/long/folder", "rom.cfg", out, sizeof out), 0);
  EXPECT_EQ(lm_cache_candidate_path("/a", "", out, sizeof out), 0);
  char stem[128];
  EXPECT_EQ(lm_path_stem("dir/Game (Disc 1).CUE", stem), 13);
  EXPECT_STREQ(stem, "game (disc 1)");
  // A dot in first place starts the name and not an extension; cutting there would leave an empty
  // stem.
  lm_path_stem(".hidden", stem);
  EXPECT_STREQ(stem, ".hidden");
  // Only the last part of each path is compared, with both kinds of slash accepted as separators
  // and case ignored.
  EXPECT_EQ(lm_same_cache_name("a/ROM.cfg", "b\\rom.CFG"), 1);
  EXPECT_EQ(lps_streq_ci("Abc", "aBC"), 1);
  EXPECT_EQ(lps_streq_ci("Abc", "aBCd"), 0);
}

}  // namespace
