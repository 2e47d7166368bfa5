// A direct run names no mode: where a display can open it plays in the game window until the
// player quits, and without one it runs one headless frame. The options dump makes the same
// decision as the run.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "runner/support/child_process.h"
#include "support/free_port.h"
#include "support/outside_tool.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

// Runs the real executable with no mode named and checks which one it picks, using the DISPLAY
// variable as the switch. The fixture supplies one argument list to both the run and the options
// dump, so their decisions can be compared. With an X server the test finds the window, waits for
// a picture, sends Escape, and only then judges the exit code and output. Without one it expects a
// single headless frame, and a notice if an observe port was requested.
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
const std::string kArgsDump = std::string(GBAVANTRO_BUILD_DIR) + "/gbavantro-args-dump";
constexpr const char* kNoDisplay = ":32767";  // nothing listens there
constexpr int kPictureTimeoutMs = 20000;
// A blank window, or one with a single colour on a background, stays below this.
constexpr std::size_t kMinColours = 3;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }


// Packs each RGB triple into one integer and counts the distinct ones; an incomplete triple at the
// end is ignored, and an empty capture gives 0.
std::size_t colours_in(const testing::Capture& shot) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
    colours.insert(std::uint32_t{shot.rgb[i]} << 16 | std::uint32_t{shot.rgb[i + 1]} << 8 | shot.rgb[i + 2]);
  }
  return colours.size();
}

class WindowDefault : public ::testing::Test {
 protected:
  std::vector<std::string> direct_run() const { return {"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav")}; }
  std::string dump(const std::string& display) const {
    return testing::run_child(kArgsDump, direct_run(), {"DISPLAY=" + display}, dir.path().string()).out;
  }

  // Must stay declared before exe: members are initialised in declaration order, and the
  // executable is copied into this directory.
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(WindowDefault, ADirectRunShowsTheGameInAWindowUntilEscape) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  GBAVANTRO_NEED_TOOL("xwd", "x11-apps");
  testing::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";

  const std::string options = dump(x.display());
  // The newlines on both sides make the match cover a whole line of the dump, not part of a longer
  // name or value.
  EXPECT_TRUE(has(options, "\nwindow=true\n")) << options;
  EXPECT_TRUE(has(options, "\nframes=-1\n")) << options;

  // "--tcp-observe" needs the window; without "--window" it now has one.
  std::vector<std::string> args = direct_run();
  args.insert(args.end(), {"--tcp-observe", std::to_string(testing::free_loopback_port())});
  testing::Capture shot;
  bool escaped = false;
  // The callback works on the live process and makes no assertions itself; it leaves its findings
  // in shot and escaped, which are checked once run_program has returned.
  const ProgramResult r = testing::run_program(
      ProgramRun{exe, args, dir.path(), {{"DISPLAY", x.display()}, {"SDL_AUDIODRIVER", "dummy"}},
                 [&](pid_t pid, const fs::path&) {
                   const std::uint64_t window = x.find_window("Velocaria");
                   // The demo draws its backgrounds and sprites within a few frames of the boot.
                   const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPictureTimeoutMs);
                   // Polls every 100 ms for up to 20 s. Running out of time still leads to the
                   // Escape below, so a window without a picture is closed normally and then fails
                   // on its colour count.
                   while (window != 0 && std::chrono::steady_clock::now() < deadline) {
                     shot = testing::capture_window(x, window, dir.path().string());
                     if (shot.ok && colours_in(shot) >= kMinColours) break;
                     std::this_thread::sleep_for(std::chrono::milliseconds(100));
                   }
                   if (window != 0) {
                     // Focus comes first so that the key press goes to the game window.
                     x.focus(window);
                     x.key("Escape");
                     escaped = true;
                   }
                   // Reached with or without a window, so a run that never showed one, and so got
                   // no Escape, is not waited on without limit.
                   testing::end_within(pid, 15000);
                 }});
  // Checked before the exit code, because without a window the later figures would say nothing
  // about quitting by Escape.
  ASSERT_TRUE(escaped) << "no game window appeared\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(shot.ok);
  // The default window is three times the 240x160 screen: 720x480.
  EXPECT_EQ(shot.width, 240 * 3);
  EXPECT_EQ(shot.height, 160 * 3);
  EXPECT_GE(colours_in(shot), kMinColours) << "the window shows no picture";
  EXPECT_TRUE(has(r.err, "windowed observe TCP on 127.0.0.1:")) << r.err;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  // The leading space and the newline pin the whole value, so a count such as 10 cannot match.
  EXPECT_FALSE(has(r.out, " frames_presented=0\n")) << r.out;
  EXPECT_TRUE(fs::exists(dir.file("s.sav")));
}

TEST_F(WindowDefault, WithoutADisplayTheRunAndTheDumpChooseOneHeadlessFrame) {
  const std::string options = dump(kNoDisplay);
  EXPECT_TRUE(has(options, "\nwindow=false\n")) << options;
  EXPECT_TRUE(has(options, "\nframes=1\n")) << options;

  const ProgramResult r = testing::run_program(ProgramRun{exe, direct_run(), dir.path(), {{"DISPLAY", kNoDisplay}}, {}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, " ppu_frames=1 ")) << r.out;
  // The headless choice must be made quietly, with no message from the window code on stderr.
  EXPECT_FALSE(has(r.err, "host_window:")) << r.err;
}

// An observe port needs the window: a run that has none says the port goes unserved.
TEST_F(WindowDefault, AHeadlessRunSaysItServesNoObservePort) {
  // The empty string stands for naming no mode; the fallback and the explicit "--no-window" must
  // give the same notice.
  for (const char* mode : {"", "--no-window"}) {
    std::vector<std::string> args = direct_run();
    args.insert(args.end(), {"--tcp-observe", "4567"});
    // An empty mode is left out entirely, since pushing it would hand the program an extra empty
    // argument.
    if (*mode != '\0') args.push_back(mode);
    const ProgramResult r = testing::run_program(ProgramRun{exe, args, dir.path(), {{"DISPLAY", kNoDisplay}}, {}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "observe port 4567 not served")) << mode << "\n" << r.err;
  }
}

}  // namespace
}  // namespace gbavantro
