// Files from outside that the game and the launcher read at start, each replaced by a FIFO, a
// link to /dev/zero, a folder, an unreadable file and an oversized file, through the real
// executable under a private X server: the program proceeds (the game window opens and ends on
// SIGTERM; the launcher draws its frames and closes; a direct run ends with its own line), names
// the file in one line where it is not a regular file or too large, and leaves it as it was. The
// unreadable file is the test's own user's, or the unprivileged user's when the suite runs as root.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/support/x_session.h"
#include "platform/outside_files_support.h"
#include "runner/e2e/support/run_program.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Planted;

const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
const fs::path kAssets = fs::path(GBAVANTRO_BUILD_DIR) / "assets";
constexpr std::uint64_t kTextLimit = std::uint64_t{1} << 20;  // INI, list and remembered-path files
constexpr std::uint64_t kNoLimit = 0;  // looked at, never read: an oversized one is just a file

// Hangs are what these limits catch, not speed: each run takes about a second, and SIGTERM ends a
// running game in about 50 ms.
constexpr auto kWindowUp = 20s;
constexpr auto kEndAfterSignal = 10s;
constexpr auto kRunEnds = 20s;

enum class Program {
  game_window,  // the game window opens; SIGTERM ends the run through its normal end
  game_direct,  // a direct run without the file's option ends with "name one with ..."
  launcher,     // the launcher draws three frames and closes
};

struct Row {
  const char* name;
  const char* file;     // relative to the executable's folder
  Program program;
  const char* prefix;   // the component's tag on the "not read" line
  std::uint64_t limit;  // the reader's size limit, kNoLimit when the file is never read
  const char* end_line; // a line the run must print besides, or ""
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"game_keybinds", "keybinds.ini", Program::game_window, "host_window:", kTextLimit, ""},
    {"game_config", "config.ini", Program::game_window, "host_window:", kTextLimit, ""},
    {"game_rom_cfg", "rom.cfg", Program::game_direct, "[gbavantro:runtime]", kTextLimit,
     "no file given and none remembered; name one with --rom"},
    {"game_bios_cfg", "bios.cfg", Program::game_direct, "[gbavantro:runtime]", kTextLimit,
     "no file given and none remembered; name one with --bios"},
    {"launcher_keybinds", "keybinds.ini", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
    {"launcher_config", "config.ini", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
    {"launcher_moderation", "moderation.ini", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
    {"launcher_save", "saves/velocaria_usa.sav", Program::launcher, "[gbavantro:launcher]", kNoLimit, ""},
    {"launcher_rom_cfg", "rom.cfg", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
    {"launcher_disc_cfg", "disc.cfg", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
    {"launcher_bios_cfg", "bios.cfg", Program::launcher, "[gbavantro:launcher]", kTextLimit, ""},
};

class OutsideFilesAtStart : public ::testing::TestWithParam<std::tuple<Row, Planted>> {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
  }
  const Row& row() const { return std::get<0>(GetParam()); }
  Planted kind() const { return std::get<1>(GetParam()); }

  testing::ProgramResult run() {
    const Row& r = row();
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env = {{"DISPLAY", x_.display()}, {"SDL_AUDIODRIVER", "dummy"}};
    switch (r.program) {
      case Program::game_window: args = {"--rom", kRom, "--bios", kBios, "--save", dir_.file("s.sav"), "--window"}; break;
      case Program::game_direct:
        args = {"--no-window", "--frames", "1", "--save", dir_.file("s.sav")};
        args.insert(args.end(), {std::string(r.file) == "rom.cfg" ? "--bios" : "--rom",
                                 std::string(r.file) == "rom.cfg" ? kBios : kRom});
        env.clear();  // no desktop to ask
        break;
      case Program::launcher: env.emplace_back("LNG_SMOKE_FRAMES", "3"); break;
    }
    testing::ProgramRun program{exe_, args, dir_.path(), env, [&](pid_t pid, const fs::path&) {
      if (r.program != Program::game_window) {
        ended_ = testing::ended_within(pid, kRunEnds);
        return;
      }
      window_up_ = x_.find_window("Velocaria", static_cast<int>(std::chrono::milliseconds(kWindowUp).count())) != 0;
      ::kill(pid, SIGTERM);
      ended_ = testing::ended_within(pid, kEndAfterSignal);
    }};
    program.without_root = kind() == Planted::unreadable;
    return testing::run_program(program);
  }

  testing::XServer x_;
  testing::TempDir dir_;
  fs::path exe_ = testing::copy_game_executable(dir_.path());
  bool window_up_ = false;
  bool ended_ = false;
};

TEST_P(OutsideFilesAtStart, ProceedsNamesTheFileAndChangesNothing) {
  const Row& r = row();
  const fs::path planted = dir_.path() / r.file;
  testing::plant(planted, kind(), r.limit != kNoLimit ? r.limit : kTextLimit);
  if (r.program == Program::launcher) fs::copy(kAssets, dir_.path() / "assets", fs::copy_options::recursive);
  if (kind() == Planted::unreadable) GBAVANTRO_HAND_TO_UNPRIVILEGED_USER(dir_.path());
  const std::string before = testing::file_identity(planted);

  const testing::ProgramResult result = run();

  ASSERT_TRUE(ended_) << "still running: blocked\n" << result.err;
  std::string reason = testing::refusal_reason(kind(), r.limit);
  if (r.limit == kNoLimit && kind() == Planted::oversized) reason.clear();  // a large save is still a save
  switch (r.program) {
    case Program::game_window:
      EXPECT_TRUE(window_up_) << result.err;
      EXPECT_EQ(result.exit_code, 0) << result.err;
      EXPECT_NE(result.out.find("\nfinal_pc=0x"), std::string::npos) << "ends through the normal end\n" << result.out;
      break;
    case Program::game_direct:
      EXPECT_EQ(result.exit_code, 1) << result.err;
      EXPECT_EQ(testing::count_lines_with(result.err, {r.end_line}), 1) << result.err;
      break;
    case Program::launcher: EXPECT_EQ(result.exit_code, 0) << result.err; break;
  }
  const std::string name = fs::path(r.file).filename().string();
  if (reason.empty()) {
    EXPECT_EQ(testing::count_lines_with(result.err, {name, " not read: "}), 0) << result.err;
  } else {
    EXPECT_EQ(testing::count_lines_with(result.err, {r.prefix, name + " not read: " + reason}), 1) << result.err;
  }
  EXPECT_EQ(testing::file_identity(planted), before);
}

INSTANTIATE_TEST_SUITE_P(Table, OutsideFilesAtStart,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::ValuesIn(testing::kPlantedKinds)),
                         testing::planted_case_name<Row>);

}  // namespace
}  // namespace gbavantro
