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
  // The same with no display driver named either: SDL finds what the machine has, which here is
  // nothing (no DISPLAY, WAYLAND_DISPLAY or console to draw on).
  ProgramResult run_without_display(std::vector<std::string> args) {
    args.insert(args.begin(), {"-u", "XDG_RUNTIME_DIR", "-u", "WAYLAND_SOCKET", "-u", "SDL_VIDEODRIVER", exe.string()});
    return run_program(ProgramRun{kEnvProgram, std::move(args), dir.path(), {}, {}});
  }
  void remember_images() {
    std::ofstream(dir.file("rom.cfg")) << dir.file("demo.gba") << "\n";
    std::ofstream(dir.file("bios.cfg")) << dir.file("vantro_bios.bin") << "\n";
  }

  TempDir dir;
  fs::path exe = copy_game_executable(dir.path());
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(EntryEdges, NoLauncherBesideADirectRunIsDropped) {
  const ProgramResult r = run({"--no-launcher", "--rom", "demo.gba", "--bios", "vantro_bios.bin", "--frames", "5"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(has(r.err, "unknown argument")) << r.err;
  EXPECT_TRUE(has(r.out, " ppu_frames=5 ")) << r.out;
}

// "--no-launcher" alone is the launcher road without the launcher: the remembered images, in a
// window (SDL's dummy driver here) until the run is told to end.
TEST_F(EntryEdges, NoLauncherAloneRunsTheRememberedImages) {
  remember_images();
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

// Without a display, the roads that let the display decide run the README's one headless frame
// from the remembered images and say why in one line, without trying a launcher or window that
// cannot open; a window asked for is refused with the same reason.
TEST_F(EntryEdges, WithoutADisplayTheRoadsRunOneHeadlessFrameAndAWindowIsRefused) {
  constexpr const char* kHeadless =
      "[gbavantro:runtime] no display: running one headless frame; --window asks for a window\n";
  constexpr const char* kRefused =
      "[gbavantro:runtime] no display: --window cannot open a window here; without it the run is headless\n";
  remember_images();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* line;
  };
  const Case cases[] = {
      {{}, 0, kHeadless},                // the launcher road
      {{"--no-launcher"}, 0, kHeadless},  // the launcher road without the launcher
      {{"--launcher"}, 0, kHeadless},     // the launcher asked for, where it cannot show
      {{"--window"}, 1, kRefused},
      {{"--window", "--frames", "3"}, 1, kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.front() + " ...");
    const ProgramResult r = run_without_display(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(count(r.err, c.line), 1u) << r.err;
    EXPECT_EQ(count(r.err, "no display"), 1u) << r.err;
    EXPECT_FALSE(has(r.err, "[launcher]")) << "a launcher was tried:\n" << r.err;
    EXPECT_FALSE(has(r.err, "host_window:")) << "a window was tried:\n" << r.err;
    EXPECT_EQ(error_lines(r.out + r.err), "");
    if (c.exit_code == 0) {
      EXPECT_TRUE(has(r.out, " ppu_frames=1 ")) << r.out;
    } else {
      EXPECT_FALSE(has(r.out + r.err, "cpu_backend=")) << "the refused run started:\n" << r.err;
    }
  }
}

// In a fresh folder the refusal names only what can be done here: no launcher can open.
TEST_F(EntryEdges, WithoutADisplayTheRefusalPointsAtNoLauncher) {
  const ProgramResult r = run_without_display({});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, "[velocaria] Retail BIOS required: pass --bios.\n");
}

}  // namespace
}  // namespace gbavantro::testing
