// The game's two windows as a player meets them, each under a private X server with SDL's dummy
// audio: a window run that saves a slot state and loads it again, and a launcher start whose
// PLAY starts the game, closed by the window's close button. Both must end with exit 0 and a
// clean stderr. The sanitizer job runs them too (label fuzz): there a leak at exit, undefined
// behaviour or a bad access makes the program exit 1 and names itself on stderr.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
const fs::path kAssets = fs::path(GBAVANTRO_BUILD_DIR) / "assets";
// Hang guards, not speed limits: an unoptimised sanitizer build starts slowly.
constexpr int kGameStartMs = 180000;
constexpr int kEndMs = 120000;
constexpr auto kFramesBeforeClose = std::chrono::milliseconds(500);
constexpr int kPollMs = 100;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What a sanitizer prints when it stops a program ("ERROR: AddressSanitizer", "ERROR:
// LeakSanitizer", "runtime error:" of UndefinedBehaviorSanitizer).
bool sanitizer_finding(const std::string& err) { return has(err, "Sanitizer") || has(err, "runtime error:"); }

bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Polls the file for the text while the program runs: a program stopped early (by a sanitizer
// among others) fails the case at once instead of at the time limit.
bool wait_for_text_while_running(pid_t pid, const std::string& path, const std::string& text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += kPollMs) {
    if (testing::wait_for_text(path, text, kPollMs)) return true;
    if (ended(pid)) return testing::wait_for_text(path, text, kPollMs);
  }
  return false;
}

class WindowLauncherRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
  }
  ProgramResult run(std::vector<std::string> args, Env env, std::function<void(pid_t, const fs::path&)> while_running = {}) {
    env.insert(env.end(), {{"DISPLAY", x->display()}, {"SDL_AUDIODRIVER", "dummy"}});
    return testing::run_program(ProgramRun{exe, std::move(args), dir.path(), std::move(env), std::move(while_running)});
  }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(WindowLauncherRuns, AWindowRunSavesAndLoadsASlotAndEndsClean) {
  const ProgramResult r = run({"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav"), "--window", "--frames", "30"},
                              {{"GBAVANTRO_ASSIST_SCRIPT", "5:save1;15:load1"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(sanitizer_finding(r.err)) << r.err;
  EXPECT_TRUE(has(r.out, "savestate_saved slot=1 ")) << r.out;
  EXPECT_TRUE(has(r.out, "savestate_loaded slot=1 ")) << r.out;
  EXPECT_TRUE(has(r.out, " frames_presented=30\n")) << r.out;
}

// The launcher with its fonts and pictures beside it, the demo and our BIOS remembered; its own
// script presses PLAY from the keyboard, the game opens its window, and the player closes it.
TEST_F(WindowLauncherRuns, ALauncherStartAndPlayRunTheGameAndEndClean) {
  ASSERT_TRUE(fs::is_directory(kAssets)) << kAssets;
  fs::copy(kAssets, dir.path() / "assets", fs::copy_options::recursive);
  std::ofstream(dir.file("rom.cfg")) << kRom << "\n";
  std::ofstream(dir.file("bios.cfg")) << kBios << "\n";
  bool game_started = false;
  bool closed = false;
  const ProgramResult r = run({}, {{"LNG_BOOT_TIMING", "1"}, {"LNG_SCRIPT", "wait:2;key:BackSpace;wait:2;key:space"}},
                              [&](pid_t pid, const fs::path&) {
                                game_started = wait_for_text_while_running(pid, dir.file("stderr.txt"),
                                                                           "present-in-place ON", kGameStartMs);
                                // The game's own title; the launcher's ends in "Launcher".
                                const std::uint64_t window = game_started ? x->find_window("^Velocaria \\(USA\\)$") : 0;
                                std::this_thread::sleep_for(kFramesBeforeClose);
                                closed = window != 0 && x->close_window(window);
                                testing::end_within(pid, kEndMs);
                              });
  EXPECT_TRUE(game_started) << r.err;
  EXPECT_TRUE(closed);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(sanitizer_finding(r.err)) << r.err;
  EXPECT_TRUE(has(r.err, "vui:first_swap\n")) << r.err;  // the launcher presented its window
  EXPECT_FALSE(has(r.err, "not used (")) << r.err;       // and its fonts
  EXPECT_TRUE(has(r.out, "final_pc=0x")) << r.out;
}

}  // namespace
}  // namespace gbavantro
