// A player's run (no "--dev") points the miss report and the coverage summary at "NUL", the
// settings' word for "no file": no run may leave a file of that name in the folder it ran in or
// beside the executable, in any letter case, nor print the word as a file it wrote. A game that
// misses code (the demo with functions left out) has report rows to write; the demo on its own
// family runs fully static, in process as in the game.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "overlay/self_heal/self_heal.h"
#include "platform/env_switch.h"
#include "runner/startup/process_entry.h"
#include "runner/e2e/support/run_program.h"
#include "debug/snapshot/e2e/support/demo_session.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

const std::string& kRom = kDemoRom;
const std::string& kBios = kVantroBios;
constexpr const char* kEnvProgram = "/usr/bin/env";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> null_device_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "nul") found.push_back(entry.path().string());
  }
  return found;
}

struct PlayerRun {
  const char* name;
  const fs::path* exe;
  std::vector<std::string> args;  // after the executable
  int exit_code;
  const char* expected_output;  // in stdout or stderr
};

class NullDevicePresets : public ::testing::TestWithParam<int> {};

TEST(NullDevicePresets, PlayerRunsLeaveNoFileNamedNul) {
  TempDir dir;
  const fs::path bin = dir.path() / "bin";
  const fs::path work = dir.path() / "work";
  fs::create_directories(bin);
  fs::create_directories(work);
  const fs::path exe = copy_game_executable(bin);
  const fs::path partial = bin / "gen_demo_partial_game";
  fs::copy_file(GBAVANTRO_BUILD_DIR "/tests/gen_demo_partial_game", partial);

  const PlayerRun runs[] = {
      // Headless in a folder of its own: the reports would land in the working folder.
      {"headless",
       &exe,
       {"--rom", kRom, "--bios", kBios, "--save", (work / "demo.sav").string(), "--no-window", "--frames", "60",
        "--dump-png", "last.png"},
       0,
       "\nfinal_pc=0x"},
      // The launcher path works in the executable's folder; the run is ended by a signal.
      {"launcher", &exe, {"--launcher", "--bios", kBios, "--rom", kRom}, 0, "final_pc=0x"},
      // Code left out of the translation: the report has rows, and names no file for them.
      {"misses",
       &partial,
       {"--rom", kRom, "--bios", kBios, "--save", (work / "partial.sav").string(), "--no-window", "--frames", "60"},
       0,
       "this session; no proposal file was asked for: run again with GBAVANTRO_MISS_FRAG=<file>"},
  };
  for (const PlayerRun& run : runs) {
    SCOPED_TRACE(run.name);
    // The presets apply only where the switches are not set at all, so the run starts without them.
    std::vector<std::string> args{"-u", "GBAVANTRO_MISS_FRAG", "-u", "GBAVANTRO_COVERAGE_JSON", run.exe->string()};
    args.insert(args.end(), run.args.begin(), run.args.end());
    // A launcher run shows the game until it is told to end.
    const auto end_launcher_run = [&run](pid_t pid, const fs::path&) {
      if (std::string_view(run.name) != "launcher") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(3000));
      kill(pid, SIGTERM);
    };
    // SDL's dummy drivers let the launcher run's window and audio open without a desktop; the
    // launcher's own script presses PLAY.
    const ProgramResult r = run_program(ProgramRun{kEnvProgram,
                                                   args,
                                                   work,
                                                   {{"SDL_VIDEODRIVER", "dummy"},
                                                    {"SDL_AUDIODRIVER", "dummy"},
                                                    {"LNG_SCRIPT", "wait:2;key:BackSpace;wait:2;key:space"}},
                                                   end_launcher_run});
    EXPECT_EQ(r.exit_code, run.exit_code) << r.err;
    EXPECT_TRUE(has(r.out + r.err, run.expected_output)) << r.out << r.err;
    EXPECT_FALSE(has(r.out + r.err, "NUL")) << r.out << r.err;
    EXPECT_EQ(null_device_files(work), std::vector<std::string>{});
    EXPECT_EQ(null_device_files(bin), std::vector<std::string>{});
  }
  EXPECT_TRUE(fs::exists(work / "last.png"));  // the headless run did write where it ran
}

// The demo on its own family leaves nothing to the miss path; handed the paths the presets give,
// the reports say so and write nothing.
TEST(NullDevicePresets, ReportsOfAPlayerRunGoToTheNullDevice) {
  TempDir dir;
  ::unsetenv("GBAVANTRO_MISS_FRAG");
  ::unsetenv("GBAVANTRO_COVERAGE_JSON");
  preset_player_switches();
  const std::optional<std::string> fragment = env::value("GBAVANTRO_MISS_FRAG");
  const std::optional<std::string> coverage = env::value("GBAVANTRO_COVERAGE_JSON");
  ASSERT_EQ(fragment, "NUL");
  ASSERT_EQ(coverage, "NUL");

  on_guest_stack([&] {
    GameRunInProcess run;
    ASSERT_TRUE(run.start({"--rom", kRom, "--bios", kBios, "--save", dir.file("demo.sav"), "--no-window", "--quiet"}));
    ASSERT_TRUE(run.run_frames(60));
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(self_heal_any_misses());
  const fs::path started_in = fs::current_path();
  fs::current_path(dir.path());
  ::testing::internal::CaptureStdout();
  self_heal_write_report(fragment->c_str());
  const std::string report = ::testing::internal::GetCapturedStdout();
  const bool wrote_summary = self_heal_write_coverage_json(coverage->c_str());
  fs::current_path(started_in);
  EXPECT_EQ(report, "self_heal_coverage=FULLY_STATIC dispatch_misses=0 interpreted_insns=0 healed_native=0\n");
  EXPECT_TRUE(wrote_summary);
  EXPECT_EQ(null_device_files(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace gbavantro::testing
