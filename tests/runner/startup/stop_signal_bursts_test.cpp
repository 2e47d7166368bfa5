// Stop signals that keep coming until the game has ended: the first ends the run, every later one
// lands while the run is being torn down or after it, and none of them may end the process by the
// signal. Each run ends through its normal end (exit 0 says the battery save was flushed, the
// final status lines printed) within a hang guard, headless, in a "--tcp" session, in a window,
// and with the first signal arriving while the window is still opening. Before, the handlers were
// one-shot and put back as the run ended: the second signal killed the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "runner/startup/fixtures.h"
#include "support/free_port.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Hang guards, not speed targets: a run ends within a second of its first signal, or once the
// window it was opening is up (seconds on a busy machine).
constexpr auto kRunningLimit = 20s;
constexpr auto kEndLimit = 20s;
constexpr auto kBetweenSignals = 2ms;

enum class Mode { headless, debug_server, window };

struct Row {
  const char* name;
  Mode mode;
  int signal;
  const char* shown;                      // the output after which the signals begin
  std::chrono::milliseconds then_after;  // and how long after it
};

// The line a run prints just before it opens its window: signals from then on land in the
// opening (a signal before the handlers are installed would end any process, as it should).
constexpr const char* kBackendChosen = "cpu_backend=";
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row kRows[] = {
    {"headless_term", Mode::headless, SIGTERM, kBackendChosen, 0ms},
    {"headless_int", Mode::headless, SIGINT, kBackendChosen, 0ms},
    {"debug_server_term", Mode::debug_server, SIGTERM, "tcp_debug_server listening", 0ms},
    {"window_term", Mode::window, SIGTERM, "host_window: renderer=", 0ms},
    {"window_opening", Mode::window, SIGTERM, kBackendChosen, 0ms},
    {"window_opening_100ms", Mode::window, SIGTERM, kBackendChosen, 100ms},
    {"window_opening_250ms", Mode::window, SIGINT, kBackendChosen, 250ms},
    // The terminal the game was started from closes: the same normal end.
    {"headless_hup", Mode::headless, SIGHUP, kBackendChosen, 0ms},
    {"debug_server_hup", Mode::debug_server, SIGHUP, "tcp_debug_server listening", 0ms},
    {"window_hup", Mode::window, SIGHUP, "host_window: renderer=", 0ms},
    {"window_opening_hup", Mode::window, SIGHUP, kBackendChosen, 0ms},
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool output_shows(const fs::path& folder, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + kRunningLimit;
  while (std::chrono::steady_clock::now() < until) {
    if (has(file_text((folder / "stdout.txt").string()) + file_text((folder / "stderr.txt").string()), text)) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Sends the signal again and again until the process has ended (left for run_program to reap);
// false, with the process killed, when it is still there after the limit.
bool signal_until_ended(pid_t pid, int signal) {
  const auto until = std::chrono::steady_clock::now() + kEndLimit;
  while (!has_ended(pid)) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      return false;
    }
    ::kill(pid, signal);
    std::this_thread::sleep_for(kBetweenSignals);
  }
  return true;
}

class StopSignalBursts : public ::testing::TestWithParam<Row> {};

TEST_P(StopSignalBursts, EveryRunEndsThroughTheNormalEnd) {
  const Row& row = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("game.sav")};
  std::vector<std::pair<std::string, std::string>> env;
  std::unique_ptr<XServer> x;
  switch (row.mode) {
    case Mode::headless: args.insert(args.end(), {"--no-window", "--frames", "1000000"}); break;
    case Mode::debug_server: args.insert(args.end(), {"--tcp", std::to_string(free_loopback_port())}); break;
    case Mode::window:
      GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
      x = std::make_unique<XServer>();
      ASSERT_TRUE(x->ok());
      env = {{"DISPLAY", x->display()}, {"SDL_AUDIODRIVER", "dummy"}};
      args.push_back("--window");
      break;
  }
  bool reached = false;
  bool ended = false;
  const ProgramResult r = run_program(ProgramRun{copy_game_executable(dir.path()), args, dir.path(), env,
                                                 [&](pid_t pid, const fs::path&) {
    reached = output_shows(dir.path(), row.shown);
    std::this_thread::sleep_for(row.then_after);
    ended = signal_until_ended(pid, row.signal);
  }});
  ASSERT_TRUE(reached) << r.out << r.err;
  ASSERT_TRUE(ended) << "still running while the signals came\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << "-1: ended by a signal; 0 only when the save was flushed at the end\n" << r.err;
  if (row.mode != Mode::debug_server) {  // a "--tcp" run prints no status lines
    EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StopSignalBursts, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace gbavantro::testing
