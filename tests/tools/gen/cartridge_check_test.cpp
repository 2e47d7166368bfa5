// The configure step's check of the image a build is asked to translate (cmake/RomHeader.cmake,
// run as the configure runs it) against the game's own start-up reading of the same files: a
// file the game would refuse ends the configure with the game's reason, and one it would run
// passes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gba/cart/gba_rom_header.h"
#include "runner/config/file_read.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using gbavantro::testing::TempDir;

const std::string kScript = GBAVANTRO_SOURCE_DIR "/cmake/RomHeader.cmake";
constexpr std::size_t kHeaderBytes = 0xC0;
constexpr std::size_t kFixedByteOffset = 0xB2;
constexpr std::size_t kUnitCodeOffset = 0xB3;
constexpr std::uint8_t kFixedByte = 0x96;

struct Outcome {
  int exit_code = -1;
  std::string output;  // standard output and error, every run of blanks and line ends as one blank
};

std::string as_one_line(const std::string& text) {
  std::istringstream words(text);
  std::string line;
  for (std::string word; words >> word;) line += (line.empty() ? "" : " ") + word;
  return line;
}

// cmake -DIMAGE=<image> -P RomHeader.cmake, its output in a file of the test's folder.
Outcome configure_check(const TempDir& dir, const std::string& image) {
  const std::string log = dir.file("check.log");
  std::vector<std::string> args = {GBAVANTRO_CMAKE_COMMAND, "-DIMAGE=" + image, "-P", kScript};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
  Outcome outcome;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&files);
  std::ifstream in(log);
  outcome.output = as_one_line({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  return outcome;
}

// What the game's start-up says of the file: the size, then the header; empty when it runs it.
std::string game_refusal(const std::string& image) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!gbavantro::read_rom_image(image, &bytes, &error)) return error;
  const gba::RomHeader header = gba::parse_rom(bytes.data(), bytes.size());
  return header.ok ? "" : "invalid ROM header: " + header.error;
}

// size bytes of zero under an entry word, with the fixed byte and unit code given.
std::vector<std::uint8_t> image(std::size_t size, std::uint32_t entry, std::uint8_t fixed = kFixedByte,
                                std::uint8_t unit = 0) {
  std::vector<std::uint8_t> bytes(size, 0);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(entry >> (8 * i));
  if (size > kUnitCodeOffset) {
    bytes[kFixedByteOffset] = fixed;
    bytes[kUnitCodeOffset] = unit;
  }
  return bytes;
}

std::vector<std::uint8_t> text(std::size_t lines) {
  std::string words;
  for (std::size_t i = 0; i < lines; ++i) words += "these are words, not a cartridge\n";
  return {words.begin(), words.end()};
}

TEST(CartridgeCheck, ConfigureRefusesWhatTheGameRefusesInItsWords) {
  constexpr std::uint32_t kBranch = 0xEA00002E;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* refusal;  // empty: the image passes
  };
  const Case cases[] = {
      {"text.gba", text(12), "invalid ROM header: entry word is not an ARM B/BL"},
      {"short_text.gba", text(2), "invalid ROM size: 66 bytes"},
      {"zeros.gba", image(256, 0), "invalid ROM header: entry word is not an ARM B/BL"},
      {"conditional_branch.gba", image(256, 0x0A00002E), "invalid ROM header: entry word is not an ARM B/BL"},
      {"fixed_byte.gba", image(256, kBranch, 0x00), "invalid ROM header: fixed byte 0xB2 != 0x96"},
      {"unit_code.gba", image(256, kBranch, kFixedByte, 1), "invalid ROM header: main unit code != 0"},
      {"header_only.gba", image(kHeaderBytes, kBranch), ""},
      {"one_short.gba", image(kHeaderBytes - 1, kBranch), "invalid ROM size: 191 bytes"},
      {"branch_with_link.gba", image(256, 0xEB00002E), ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);
    EXPECT_EQ(game_refusal(path), c.refusal) << "the case no longer says what the game says";
    const Outcome outcome = configure_check(dir, path);
    if (c.refusal[0] == '\0') {
      EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
      continue;
    }
    EXPECT_NE(outcome.exit_code, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("GBAVANTRO_ROM=" + path + " is not a cartridge image the game can run: " +
                                  std::string(c.refusal)),
              std::string::npos)
        << outcome.output;
  }
}

TEST(CartridgeCheck, TheProjectsCartridgesPass) {
  TempDir dir;
  for (const char* cart : {"demo.gba", "hello.gba", "eeprom_4k.gba"}) {
    const std::string path = std::string(GBAVANTRO_CART_DIR) + "/" + cart;
    SCOPED_TRACE(cart);
    ASSERT_EQ(game_refusal(path), "");
    const Outcome outcome = configure_check(dir, path);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
  }
}

}  // namespace
