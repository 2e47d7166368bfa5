// Random game.toml files and command lines built from the grammar's own pieces. Under the
// sanitizers they must neither crash nor leave the record outside the ranges the run relies on.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runner/config/cli.h"
#include "runner/config/game_config.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// Rounds of the config test; the command line test runs four times as many, 1600.
constexpr int kRounds = 400;

// Some pieces sit on limits: 1073741703 is the largest widescreen value whose width, 240 + 2 *
// 1073741703 = 2147483646, still fits an int, and the twenty nines overflow 64 bits. "\xff" is not
// valid UTF-8, and "%s" would matter if the text were used as a format.
const std::vector<std::string> kPieces = {
    "[", "]", "[save]", "[video]", "[bios]", "[rom]", "[game]", "[audio]", "=", "\"", "#", "\r", " ", "\t",
    "type", "size", "path", "sha1", "crc32", "widescreen", "view_width", "short_name", "default_region",
    "shadow", "hle", "skip_intro", "TBD", "true", "1", "0x", "-", "99999999999999999999", "1073741703",
    "sram", "FLASH1M", "..", "/", "EU", "\xff", "%s",
};

// Options and values are drawn independently, so an option may come last with no value or take
// another option as its value. -2147483649 is one below the smallest 32-bit int, and 65536 one
// above the highest port.
const std::vector<std::string> kArgs = {
    "--config", "--rom", "--steps", "--frames", "--tcp", "--tcp-observe", "--widescreen", "--view-width",
    "--fullscreen", "--fullscreen=", "--fullscreen=9", "--gyro-sensitivity", "--volume", "--sharp-filter",
    "--window", "--no-window", "-", "", "0x7fffffff", "-2147483649", "65535", "65536", "4", "inf", "1e3",
    "game.toml", "--bios-hle", "--linear-filter", "-h",
};

// Holds after a failed parse too, since keys applied before the failure stay in the record.
void expect_in_range(const Args& a) {
  EXPECT_GE(a.fullscreen, 0);
  EXPECT_LE(a.fullscreen, 2);
  EXPECT_GE(a.view_width, 240);
  EXPECT_TRUE(a.tcp_observe_port == 0 || (a.tcp_observe_port >= 1 && a.tcp_observe_port <= 65535));
  EXPECT_LE(a.tcp_port, 65535);
  EXPECT_GE(a.volume, 0);
  EXPECT_LE(a.volume, 100);
  EXPECT_TRUE(a.gyro_sensitivity >= 0.25f && a.gyro_sensitivity <= 4.0f);
}

TEST(InputFuzz, RandomConfigFiles) {
  testing::TempDir dir;
  // A fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(1234);
  // The distribution includes both ends, hence n - 1; n must be at least 1, or the subtraction
  // wraps.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < kRounds; ++round) {
    std::string text;
    const std::size_t lines = pick(12);
    for (std::size_t l = 0; l < lines; ++l) {
      const std::size_t pieces = pick(8);
      for (std::size_t p = 0; p < pieces; ++p) text += kPieces[pick(kPieces.size())];
      text += "\n";
    }
    Args args;
    args.config_path = dir.write("game.toml", text);
    std::string error;
    // The result is ignored because random text may rightly be refused.
    load_config(&args, &error);
    expect_in_range(args);
  }
}

TEST(InputFuzz, RandomCommandLines) {
  std::mt19937 rng(99);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int round = 0; round < kRounds * 4; ++round) {
    std::vector<std::string> storage{"prog"};
    const std::size_t count = pick(7);
    for (std::size_t i = 0; i < count; ++i) storage.push_back(kArgs[pick(kArgs.size())]);
    std::vector<char*> argv;
    // Pointers are taken only once storage has stopped growing; a later push_back could move the
    // strings and leave them dangling.
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    Args args;
    std::string error;
    prescan_config_path(static_cast<int>(storage.size()), argv.data(), &args);
    parse_cli(static_cast<int>(storage.size()), argv.data(), &args, &error);
    expect_in_range(args);
  }
}

}  // namespace
}  // namespace gbavantro
