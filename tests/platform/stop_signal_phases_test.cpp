// SIGTERM, SIGINT and SIGHUP end the game in every phase of a run, start-up included, through the
// normal end: the battery save flushed (exit code 0 says so) and the final status lines printed;
// and the launcher closes on them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/support/x_session.h"
#include "platform/outside_files_support.h"
#include "support/free_port.h"
#include "runner/e2e/support/run_program.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
// Hangs are what these limits catch, not speed: a signal ends a running game in about 50 ms, and
// one during start-up as soon as the window being opened is up (a fraction of a second; creating
// its renderer alone takes seconds on a loaded machine). The launcher sees the signal in its
// first frame, after its fonts and pictures are loaded: seconds more on a loaded machine.
constexpr auto kPhaseReached = 30s;
constexpr auto kEndAfterSignal = 30s;
constexpr int kPhaseReachedMs = std::chrono::milliseconds(kPhaseReached).count();

enum class Phase {
  start_up,      // the first line of output: the run is still reading its files
  window,        // the game window is up
  headless,      // running without a window or a frame limit
  debug_server,  // serving the line protocol, the guest paused
  launcher,      // the launcher's window is up, before any game
  dialog,        // start-up waits on the desktop's file dialog for a ROM nobody named
};

struct Row {
  const char* name;
  Phase phase;
  int signal;
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"start_up_term", Phase::start_up, SIGTERM},  {"start_up_int", Phase::start_up, SIGINT},
    {"window_term", Phase::window, SIGTERM},      {"window_int", Phase::window, SIGINT},
    {"headless_term", Phase::headless, SIGTERM},  {"headless_int", Phase::headless, SIGINT},
    {"debug_server_term", Phase::debug_server, SIGTERM}, {"debug_server_int", Phase::debug_server, SIGINT},
    {"launcher_term", Phase::launcher, SIGTERM},  {"launcher_int", Phase::launcher, SIGINT},
    {"dialog_term", Phase::dialog, SIGTERM},      {"dialog_int", Phase::dialog, SIGINT},
    // The terminal the game was started from closes: SIGHUP ends every phase as SIGTERM does.
    {"start_up_hup", Phase::start_up, SIGHUP},    {"window_hup", Phase::window, SIGHUP},
    {"headless_hup", Phase::headless, SIGHUP},    {"debug_server_hup", Phase::debug_server, SIGHUP},
    {"launcher_hup", Phase::launcher, SIGHUP},    {"dialog_hup", Phase::dialog, SIGHUP},
};

// A desktop dialog nobody answers: the stand-in zenity says it is showing, then waits.
fs::path unanswered_zenity(const fs::path& folder) {
  const fs::path bin = folder / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "zenity") << "#!/bin/sh\ntouch \"$(dirname \"$0\")/shown\"\nexec sleep 30\n";
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  return bin;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls until the text appears in either output file (any output for ""), or the time runs out.
bool output_shows(const fs::path& folder, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + kPhaseReached;
  while (std::chrono::steady_clock::now() < until) {
    const std::string both = contents(folder / "stdout.txt") + contents(folder / "stderr.txt");
    if (text.empty() ? !both.empty() : both.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

bool output_shows_file(const fs::path& path) {
  const auto until = std::chrono::steady_clock::now() + kPhaseReached;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

class StopSignalPhases : public ::testing::TestWithParam<Row> {};

TEST_P(StopSignalPhases, EndsThroughTheNormalEnd) {
  const Row& row = GetParam();
  testing::TempDir dir;
  const fs::path exe = testing::copy_game_executable(dir.path());
  std::vector<std::string> args = {"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav")};
  std::vector<std::pair<std::string, std::string>> env;
  std::unique_ptr<testing::XServer> x;
  if (row.phase == Phase::window || row.phase == Phase::start_up || row.phase == Phase::launcher) {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok());
    env.emplace_back("DISPLAY", x->display());
    env.emplace_back("SDL_AUDIODRIVER", "dummy");
  }
  switch (row.phase) {
    case Phase::start_up:
    case Phase::window: args.push_back("--window"); break;
    case Phase::headless: args.push_back("--no-window"); break;
    case Phase::debug_server: args.insert(args.end(), {"--tcp", std::to_string(testing::free_loopback_port())}); break;
    case Phase::launcher:
      args.clear();  // no direct-run option: the launcher opens
      fs::copy(fs::path(GBAVANTRO_BUILD_DIR) / "assets", dir.path() / "assets", fs::copy_options::recursive);
      break;
    case Phase::dialog: {
      args = {"--bios", kBios, "--save", dir.file("s.sav")};  // no ROM named, none remembered
      const char* path = std::getenv("PATH");
      env.emplace_back("PATH", unanswered_zenity(dir.path()).string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
      env.emplace_back("DISPLAY", ":97");  // a desktop to ask on; the stand-in needs no server
      break;
    }
  }

  bool reached = false;
  bool ended = false;
  const testing::ProgramResult r =
      testing::run_program(testing::ProgramRun{exe, args, dir.path(), env, [&](pid_t pid, const fs::path&) {
        switch (row.phase) {
          case Phase::start_up: reached = output_shows(dir.path(), ""); break;
          case Phase::window: reached = x->find_window("Velocaria", kPhaseReachedMs) != 0; break;
          case Phase::headless: reached = output_shows(dir.path(), "cpu_backend="); break;
          case Phase::debug_server: reached = output_shows(dir.path(), "tcp_debug_server listening"); break;
          case Phase::launcher: reached = x->find_window("Launcher", kPhaseReachedMs) != 0; break;
          case Phase::dialog: reached = output_shows_file(dir.path() / "bin" / "shown"); break;
        }
        ::kill(pid, row.signal);
        ended = testing::ended_within(pid, kEndAfterSignal);
      }});
  ASSERT_TRUE(reached) << r.out << r.err;
  ASSERT_TRUE(ended) << "still running after the signal\n" << r.err;
  if (row.phase == Phase::dialog) {
    // The dialog closes unanswered and the start ends as without a ROM: refused, nothing run.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out.find("final_pc=0x"), std::string::npos) << r.out;
    return;
  }
  EXPECT_EQ(r.exit_code, 0) << "0 only when the save was flushed at the end\n" << r.err;
  // A "--tcp" run is quiet, and the launcher closing before any game prints no status lines.
  if (row.phase != Phase::debug_server && row.phase != Phase::launcher) {
    EXPECT_NE(r.out.find("final_pc=0x"), std::string::npos) << r.out;
  }
}

std::string case_name(const ::testing::TestParamInfo<Row>& row) { return row.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, StopSignalPhases, ::testing::ValuesIn(kRows), case_name);

}  // namespace
}  // namespace gbavantro
