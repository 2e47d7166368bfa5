// The launcher path's gate and the launcher's BIOS verifier, against the test digests of
// support/test_digests.cpp: the accepted BIOS is 16 KiB of zero bytes, the ROM 16 MiB of them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "launcher/boot/game_boot.h"
#include "launcher/boot/retail_bios.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

using testing::TempDir;

constexpr std::size_t kBiosBytes = 16 << 10;
constexpr std::size_t kRomBytes = 16 << 20;
constexpr const char* kRomSha1 = "3b4417fc421cee30a9ad0fd9319220a8dae32da2";
constexpr const char* kBiosRequired = "[velocaria] Retail BIOS required: select it in the launcher or pass --bios.";
constexpr const char* kRomRequired =
    "[velocaria] Expected the 16 MiB USA BQVE ROM; select it in the launcher or pass --rom.";

std::string zeros(const TempDir& dir, const std::string& name, std::size_t size, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(size, 0);
  if (size > 0) bytes[0] = first;
  return dir.write(name, bytes);
}

struct Check {
  int result;
  std::string err;
  std::vector<std::string> args;
};

Check check(std::vector<std::string> args) {
  RunOptions options;
  options.expected_rom_sha1 = kRomSha1;
  ::testing::internal::CaptureStderr();
  // The cache files are read beside the program named first, as they are beside the real one.
  const std::string folder = std::filesystem::path(args.at(0)).parent_path().string();
  const int result = game_validate_inputs_in(args, options, folder);
  return {result, ::testing::internal::GetCapturedStderr(), args};
}

class StartupCheck : public ::testing::Test {
 protected:
  TempDir dir;
  std::string prog = dir.file("VelocariaVantro");
  std::string bios = zeros(dir, "bios.bin", kBiosBytes);
  std::string rom = zeros(dir, "game.gba", kRomBytes);
};

TEST_F(StartupCheck, AcceptedFilesAreAppendedAfterWhatWasThere) {
  const Check c = check({prog, "--rom", rom, "--bios", bios});
  ASSERT_EQ(c.result, 0) << c.err;
  EXPECT_EQ(c.args, (std::vector<std::string>{prog, "--rom", rom, "--bios", bios, "--rom", rom, "--bios", bios,
                                               "--rom-sha1", kRomSha1}));
}

TEST_F(StartupCheck, RemembersPathsFromTheCacheFilesTrimmedAtTheEndOnly) {
  dir.write("bios.cfg", bios + " \t\r\n");
  dir.write("rom.cfg", rom + "\r\nsecond line\n");
  const Check c = check({prog});
  ASSERT_EQ(c.result, 0) << c.err;
  EXPECT_EQ(c.args, (std::vector<std::string>{prog, "--rom", rom, "--bios", bios, "--rom-sha1", kRomSha1}));

  dir.write("bios.cfg", " " + bios + "\n");  // a leading blank stays part of the path
  EXPECT_NE(check({prog}).err.find("BIOS identity rejected"), std::string::npos);
}

TEST_F(StartupCheck, RefusalsInTheirOrder) {
  const std::string wrong_bios = zeros(dir, "other.bin", kBiosBytes, 1);
  const std::string short_bios = zeros(dir, "short.bin", kBiosBytes - 1);
  const std::string long_rom = zeros(dir, "long.gba", kRomBytes + 1);
  const std::string other_rom = zeros(dir, "other.gba", kRomBytes, 1);
  dir.write("bios.cfg", "");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{prog, "--rom", rom}, kBiosRequired},
      {{prog, "--bios", wrong_bios, "--rom", rom}, "[velocaria] BIOS identity rejected: "},
      {{prog, "--bios", short_bios, "--rom", "missing.gba"}, "[velocaria] BIOS identity rejected: "},
      {{prog, "--bios", bios, "--rom", long_rom}, kRomRequired},
      {{prog, "--bios", bios, "--rom", dir.file("missing.gba")}, kRomRequired},
      {{prog, "--bios", bios, "--rom"}, kRomRequired},  // trailing "--rom" ignored, rom.cfg absent
      {{prog, "--bios", bios, "--rom", other_rom}, std::string("[velocaria] ROM SHA-1 mismatch; expected ") + kRomSha1 + "."},
  };
  for (const Case& k : cases) {
    const Check c = check(k.args);
    SCOPED_TRACE(k.line);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.err.rfind(k.line, 0), 0u) << c.err;
    EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1);
    EXPECT_EQ(c.args, k.args);
  }
}

TEST_F(StartupCheck, LaterOptionWinsAndHelpSkipsEveryCheck) {
  const std::string wrong_bios = zeros(dir, "other.bin", kBiosBytes, 1);
  EXPECT_EQ(check({prog, "--bios", wrong_bios, "--bios", bios, "--rom", rom}).result, 0);
  EXPECT_EQ(check({prog, "--bios", bios, "--bios", wrong_bios, "--rom", rom}).result, 1);
  const Check help = check({prog, "--help"});
  EXPECT_EQ(help.result, 0);
  EXPECT_EQ(help.args, (std::vector<std::string>{prog, "--help"}));
}

TEST(LauncherStandIn, ShowsNothingAndDropsOnlyItsOwnOptions) {
  std::vector<std::string> args{"prog", "--launcher", "--rom", "x.gba", "--no-launcher"};
  EXPECT_EQ(game_launcher_preboot(args, RunOptions{}), 0);
  EXPECT_EQ(args, (std::vector<std::string>{"prog", "--rom", "x.gba"}));
}

TEST(RetailBiosVerifier, VerdictsAndMessages) {
  TempDir dir;
  const std::string good = zeros(dir, "good.bin", kBiosBytes);
  const std::string other = zeros(dir, "other.bin", kBiosBytes, 1);
  const std::string small = zeros(dir, "small.bin", 100);
  VantroLauncherCBiosVerify r;
  EXPECT_EQ(gbavantro_seam::verify_retail_gba_bios(good.c_str(), nullptr), 0);

  struct Case {
    const char* path;
    int verified;
    const char* message;  // prefix
  };
  const Case cases[] = {
      {nullptr, 0, "Retail Game Boy Advance BIOS required (16 KB)."},
      {"", 0, "Retail Game Boy Advance BIOS required (16 KB)."},
      {good.c_str(), 1, "Retail Game Boy Advance BIOS verified (16 KB)."},
      {other.c_str(), 0, ""},
      {small.c_str(), 0, ""},
  };
  for (const Case& c : cases) {
    std::memset(&r, 0x5A, sizeof r);  // a record left over from an earlier call
    ASSERT_EQ(gbavantro_seam::verify_retail_gba_bios(c.path, &r), 1);
    EXPECT_EQ(r.verified, c.verified);
    EXPECT_EQ(r.notice, 0);
    EXPECT_EQ(r.needs_rebuild, 0);
    EXPECT_EQ(std::string(r.message).rfind(c.message, 0), 0u) << r.message;
    EXPECT_GT(std::strlen(r.message), 0u);
  }
}

TEST(RetailBiosVerifier, LongReasonIsCutTo159Characters) {
  TempDir dir;
  const std::string path = dir.file(std::string(200, 'b') + ".bin");  // the reason names it
  VantroLauncherCBiosVerify r;
  ASSERT_EQ(gbavantro_seam::verify_retail_gba_bios(path.c_str(), &r), 1);
  EXPECT_EQ(r.verified, 0);
  EXPECT_EQ(std::strlen(r.message), 159u);
}

}  // namespace
}  // namespace gbavantro
