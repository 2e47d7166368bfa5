// The game executable at the edges a player meets first: the launcher's switches beside and
// without a direct run, and runs on a machine with no display, which find none without a
// library printing an error line of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvProgram = "/usr/bin/env";
const fs::path kRom = fs::path(GBAVANTRO_CART_DIR) / "demo.gba";
const fs::path kBios = fs::path(GBAVANTRO_FIRMWARE_DIR) / "vantro_bios.bin";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Lines that start with "error:" (how display libraries report on their own).
std::string error_lines(const std::string& text) {
  std::istringstream in(text);
  std::string found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("error:", 0) == 0) found += line + "\n";
  }
  return found;
}

class EntryEdges : public ::testing::Test {
 protected:
  // The demo and our BIOS under the names a player types, in the folder the run starts in.
  void SetUp() override {
    fs::copy_file(kRom, dir.file("demo.gba"));
    fs::copy_file(kBios, dir.file("vantro_bios.bin"));
  }
  // Without a display or a runtime folder for one (XDG_RUNTIME_DIR), as on a server.
  ProgramResult run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
                    std::function<void(pid_t, const fs::path&)> while_running = {}) {
    args.insert(args.begin(), {"-u", "XDG_RUNTIME_DIR", "-u", "WAYLAND_SOCKET", exe.string()});
    return run_program(ProgramRun{kEnvProgram, std::move(args), dir.path(), std::move(env), std::move(while_running)});
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

TEST_F(EntryEdges, NoLauncherBesideADirectRunIsDropped) {
  const ProgramResult r = run({"--no-launcher", "--rom", "demo.gba", "--bios", "vantro_bios.bin", "--frames", "5"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(has(r.err, "unknown argument")) << r.err;
  EXPECT_TRUE(has(r.out, " ppu_frames=5 ")) << r.out;
}

// "--no-launcher" alone is the launcher road without the launcher: the remembered images, in a
// window (SDL's dummy driver here) until the run is told to end.
TEST_F(EntryEdges, NoLauncherAloneRunsTheRememberedImages) {
  std::ofstream(dir.file("rom.cfg")) << dir.file("demo.gba") << "\n";
  std::ofstream(dir.file("bios.cfg")) << dir.file("vantro_bios.bin") << "\n";
  const ProgramResult r = run({"--no-launcher"}, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                              [](pid_t pid, const fs::path&) {
                                std::this_thread::sleep_for(std::chrono::milliseconds(3000));
                                kill(pid, SIGTERM);
                              });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(has(r.err, "unknown argument")) << r.err;
  EXPECT_FALSE(has(r.err, "[launcher]")) << "the launcher showed:\n" << r.err;
  EXPECT_TRUE(has(r.err, "cpu_backend=")) << r.err;
  EXPECT_TRUE(has(r.out, "final_pc=0x")) << r.out;
}

// Each road that asks for a display: the launcher road (whose refusal follows, as no BIOS is
// remembered yet), and a direct run that lets the display decide between a window and one
// headless frame (and remembers its images, so it comes second).
TEST_F(EntryEdges, RunsWithoutADisplayPrintNoLibraryErrorLine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {{}, 1, "[velocaria] Retail BIOS required"},
      {{"--rom", "demo.gba", "--bios", "vantro_bios.bin"}, 0, "final_pc=0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.front());
    const ProgramResult r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(has(r.out + r.err, c.says)) << r.out << r.err;
    EXPECT_EQ(error_lines(r.out + r.err), "");
  }
}

}  // namespace
}  // namespace gbavantro::testing
