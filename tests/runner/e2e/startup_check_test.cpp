// The launcher path's gate and the launcher's BIOS verifier, against the test digests of
// support/test_digests.cpp: the accepted BIOS is 16 KiB of zero bytes; the accepted ROM is
// 16 MiB of zero bytes under a header the runner accepts, whose digest each test passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gba/digest/sha1.h"
#include "launcher/boot/game_boot.h"
#include "launcher/boot/retail_bios.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

using testing::TempDir;

constexpr std::size_t kBiosBytes = 16 << 10;
constexpr std::size_t kRomBytes = 16 << 20;
constexpr const char* kBiosRequired = "[velocaria] Retail BIOS required: select it in the launcher or pass --bios.";
constexpr const char* kRomRequired =
    "[velocaria] Expected the 16 MiB USA BQVE ROM; select it in the launcher or pass --rom.";
// The header the runner requires: a branch at the entry, 0x96 at 0xB2, main unit code 0.
constexpr std::uint8_t kEntryBranch[] = {0x2E, 0x00, 0x00, 0xEA};
constexpr std::size_t kFixedByteOffset = 0xB2;
constexpr std::uint8_t kFixedByte = 0x96;
constexpr std::size_t kBodyOffset = 0x100;

std::string zeros(const TempDir& dir, const std::string& name, std::size_t size, std::uint8_t first = 0) {
  std::vector<std::uint8_t> bytes(size, 0);
  if (size > 0) bytes[0] = first;
  return dir.write(name, bytes);
}

// Zero bytes under a valid header; body sets one byte after it, for a cartridge of other content.
std::vector<std::uint8_t> cartridge_bytes(std::size_t size, std::uint8_t body = 0) {
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy(std::begin(kEntryBranch), std::end(kEntryBranch), bytes.begin());
  bytes[kFixedByteOffset] = kFixedByte;
  bytes[kBodyOffset] = body;
  return bytes;
}

std::string sha1_hex(const std::vector<std::uint8_t>& bytes) { return gba::sha1(bytes.data(), bytes.size()).hex(); }

struct Check {
  int result;
  std::string err;
  std::vector<std::string> args;
};

Check check(std::vector<std::string> args, const std::string& expected_rom_sha1, bool launcher_can_open = true) {
  RunOptions options;
  options.expected_rom_sha1 = expected_rom_sha1.c_str();
  ::testing::internal::CaptureStderr();
  // The cache files are read beside the program named first, as they are beside the real one.
  const std::string folder = std::filesystem::path(args.at(0)).parent_path().string();
  const int result = game_validate_inputs_in(args, options, folder, launcher_can_open);
  return {result, ::testing::internal::GetCapturedStderr(), args};
}

class StartupCheck : public ::testing::Test {
 protected:
  Check check(std::vector<std::string> args, bool launcher_can_open = true) const {
    return gbavantro::check(std::move(args), rom_sha1, launcher_can_open);
  }

  TempDir dir;
  std::string prog = dir.file("VelocariaVantro");
  std::string bios = zeros(dir, "bios.bin", kBiosBytes);
  std::vector<std::uint8_t> rom_bytes = cartridge_bytes(kRomBytes);
  std::string rom = dir.write("game.gba", rom_bytes);
  std::string rom_sha1 = sha1_hex(rom_bytes);
};

TEST_F(StartupCheck, AcceptedFilesAreAppendedAfterWhatWasThere) {
  const Check c = check({prog, "--rom", rom, "--bios", bios});
  ASSERT_EQ(c.result, 0) << c.err;
  EXPECT_EQ(c.args, (std::vector<std::string>{prog, "--rom", rom, "--bios", bios, "--rom", rom, "--bios", bios,
                                               "--rom-sha1", rom_sha1}));
}

TEST_F(StartupCheck, RemembersPathsFromTheCacheFilesTrimmedAtTheEndOnly) {
  dir.write("bios.cfg", bios + " \t\r\n");
  dir.write("rom.cfg", rom + "\r\nsecond line\n");
  const Check c = check({prog});
  ASSERT_EQ(c.result, 0) << c.err;
  EXPECT_EQ(c.args, (std::vector<std::string>{prog, "--rom", rom, "--bios", bios, "--rom-sha1", rom_sha1}));

  dir.write("bios.cfg", " " + bios + "\n");  // a leading blank stays part of the path
  EXPECT_NE(check({prog}).err.find("BIOS identity rejected"), std::string::npos);
}

// Each refusal is its own lines and nothing more: a file that is no ROM gets the header's reason
// alone (not the size or digest of the ROM expected), and only a digest mismatch names the ways
// forward, with the refused image's digest, as the runner's does. Without a display the
// refusals send nobody to a launcher that cannot open.
TEST_F(StartupCheck, RefusalsInTheirOrder) {
  const std::string wrong_bios = zeros(dir, "other.bin", kBiosBytes, 1);
  const std::string short_bios = zeros(dir, "short.bin", kBiosBytes - 1);
  const std::string long_rom = dir.write("long.gba", cartridge_bytes(kRomBytes + 1));
  const std::vector<std::uint8_t> other_bytes = cartridge_bytes(kRomBytes, 1);
  const std::string other_rom = dir.write("other.gba", other_bytes);
  const std::string zero_rom = zeros(dir, "zero.gba", kRomBytes);
  std::string text;
  for (int line = 0; line < 8; ++line) text += "these are words, not a cartridge\n";  // past the header's size
  const std::string text_rom = dir.write("notrom.gba", text);
  const std::string not_a_rom = "[velocaria] invalid ROM header: entry word is not an ARM B/BL";
  dir.write("bios.cfg", "");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // the first whole or as a prefix, the rest whole
    bool launcher_can_open = true;
  };
  const Case cases[] = {
      {{prog, "--rom", rom}, {kBiosRequired}},
      {{prog, "--rom", rom}, {"[velocaria] Retail BIOS required: pass --bios."}, false},
      {{prog, "--bios", wrong_bios, "--rom", rom}, {"[velocaria] BIOS identity rejected: "}},
      {{prog, "--bios", short_bios, "--rom", "missing.gba"}, {"[velocaria] BIOS identity rejected: "}},
      {{prog, "--bios", bios, "--rom", long_rom}, {kRomRequired}},
      {{prog, "--bios", bios, "--rom", dir.file("missing.gba")}, {kRomRequired}},
      {{prog, "--bios", bios, "--rom", dir.file("missing.gba")},
       {"[velocaria] Expected the 16 MiB USA BQVE ROM; pass --rom."}, false},
      {{prog, "--bios", bios, "--rom"}, {kRomRequired}},  // trailing "--rom" ignored, rom.cfg absent
      {{prog, "--bios", bios, "--rom", text_rom}, {not_a_rom}},
      {{prog, "--bios", bios, "--rom", zero_rom}, {not_a_rom}},  // the size expected, yet no ROM
      {{prog, "--bios", bios, "--rom", other_rom},
       {"[velocaria] ROM SHA-1 mismatch; expected " + rom_sha1 + ".",
        "[velocaria] two ways forward: accept this ROM with --rom-sha1 " + sha1_hex(other_bytes) +
            " (an image other than the translated one runs fully interpreted; README, \"Running the game\"), or "
            "translate it in a build tree of its own (README, \"Your own game and BIOS\")"}},
  };
  for (const Case& k : cases) {
    const Check c = check(k.args, k.launcher_can_open);
    SCOPED_TRACE(k.lines.front());
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.err.rfind(k.lines.front(), 0), 0u) << c.err;
    std::string rest;
    for (std::size_t i = 1; i < k.lines.size(); ++i) rest += k.lines[i] + "\n";
    EXPECT_EQ(c.err.substr(c.err.find('\n') + 1), rest) << c.err;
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
