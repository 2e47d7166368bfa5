// Window runs that end by themselves or by a signal, the assist script's start-up check, and a
// window asked for without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/image_decode.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

// Starts the program with different options and environments and judges it from outside, by exit
// code, printed lines and the files it leaves. Some runs stop by themselves at a frame or dump
// limit, some are ended by a signal or a close request, and some must be refused at start-up. The
// X server is created on demand, so tests of headless or refused runs can do without one; a test
// that uses a display calls need_display before run.
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Reads the decimal number right after the first occurrence of key, up to the first character that
// is not a digit: with " ppu_frames=81 x" it gives 81. A missing key gives 0, so a lower bound on
// the result fails then as well.
std::uint64_t number_after(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

class WindowRuns : public ::testing::Test {
 protected:
  ProgramResult run(std::vector<std::string> extra, std::vector<std::pair<std::string, std::string>> env,
                    bool display = true, std::function<void(pid_t, const fs::path&)> while_running = {}) {
    std::vector<std::string> args = {"--rom", kRom, "--bios", kBios, "--save", dir.file("s.sav")};
    args.insert(args.end(), extra.begin(), extra.end());
    // x is null until need_display has run, so a call made without it has to pass display = false.
    if (display) env.emplace_back("DISPLAY", x->display());
    return testing::run_program(ProgramRun{exe, args, dir.path(), env, std::move(while_running)});
  }
  void need_display() {
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
  }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(WindowRuns, FrameLimitCountsPresentedImages) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  const ProgramResult r = run({"--window", "--frames", "5"}, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, " frames_presented=5\n")) << r.out;
  EXPECT_TRUE(fs::exists(dir.file("s.sav")));
}

TEST_F(WindowRuns, AssistScriptAnnouncedInHeadlessRuns) {
  // The semicolon at the end of the script adds no event: two are written and two must be counted.
  const ProgramResult r = run({"--no-window", "--frames", "5"}, {{"GBAVANTRO_ASSIST_SCRIPT", "1:fast_on;2:save3;"}}, false);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "assist_script=ENABLED events=2\n")) << r.out;
  EXPECT_FALSE(has(r.out, "assist_script_event")) << r.out;  // only window runs pump
}

TEST_F(WindowRuns, ScriptedFastForwardSkipsFramesWithoutCountingThem) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  const ProgramResult r = run({"--window", "--frames", "20"}, {{"GBAVANTRO_ASSIST_SCRIPT", "1:fast_on"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "assist_script_event pump=1 action=fast_on\n")) << r.out;
  EXPECT_TRUE(has(r.out, " frames_presented=20\n")) << r.out;
  // Twenty images were shown, but at least 76 frames must have been drawn for them. The gap is
  // what shows that fast-forward skipped frames and that the limit of 20 did not count the skipped
  // ones.
  EXPECT_GE(number_after(r.out, " ppu_frames="), 76u) << r.out;
}

TEST_F(WindowRuns, NumberedDumpsWithoutPresentInPlace) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  fs::create_directory(dir.file("d"));
  // There is no frame limit and no callback to end this run, so it must stop by itself with the
  // dump count as the only limit given. The directory "d" is relative to the run's working
  // directory, where it was created just before.
  const ProgramResult r = run({"--window"}, {{"GBAVANTRO_PRESENT_IN_PLACE", "0"},
                                             {"GBAVANTRO_FRAMEDUMP_DIR", "d"},
                                             {"GBAVANTRO_FRAMEDUMP_COUNT", "3"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.file("d"))) names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order. Sorting as text gives frame order as long as the
  // numbers in the names have the same width.
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  // Drops two characters in front and the four of ".png": a ten-character name such as
  // "ab0012.png" leaves "0012", frame 12. The first number is not fixed; the other two must follow
  // it without a gap.
  const auto frame_of = [](const std::string& name) { return std::stoull(name.substr(2, name.size() - 6)); };
  EXPECT_EQ(frame_of(names[1]), frame_of(names[0]) + 1);
  EXPECT_EQ(frame_of(names[2]), frame_of(names[0]) + 2);
  for (const std::string& name : names) {
    const testing::DecodedImage png = testing::decode_stored_png(testing::read_bytes(dir.file("d/" + name)));
    EXPECT_TRUE(png.ok && png.width == 240 && png.height == 160) << name;
  }
}

TEST_F(WindowRuns, SigtermEndsThroughShutdown) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  const ProgramResult r = run({"--window"}, {}, true, [&](pid_t pid, const fs::path&) {
    // The wait for the window makes sure the signal arrives in a running game. The id is not
    // needed, as the signal goes to the process.
    x->find_window("Velocaria");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    testing::end_within(pid, 15000);
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // SIGTERM's default action would end the process without this last line, so the line, the save
  // file and exit code 0 together show that the normal shutdown ran.
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  EXPECT_TRUE(fs::exists(dir.file("s.sav")));
}

TEST_F(WindowRuns, CloseButtonEndsTheRun) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  bool sent = false;
  const ProgramResult r = run({"--window"}, {}, true, [&](pid_t pid, const fs::path&) {
    const std::uint64_t id = x->find_window("Velocaria");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The id is tested first, so no close request goes out for a window that was not found; sent
    // then stays false and reports it after the run.
    sent = id != 0 && x->close_window(id);
    testing::end_within(pid, 15000);
  });
  EXPECT_TRUE(sent);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "\nfinal_pc=0x")) << r.out;
  EXPECT_TRUE(fs::exists(dir.file("s.sav")));
}

TEST_F(WindowRuns, OversizedScaleOpensAtEight) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  const ProgramResult r = run({"--window", "--scale", "100", "--frames", "3"}, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // A scale of 100 is cut to 8: 240 * 8 = 1920 and 160 * 8 = 1280.
  EXPECT_TRUE(has(r.err, " window=1920x1280 ")) << r.err;
}

// Values that cannot be read keep their fallbacks and say so once each.
TEST_F(WindowRuns, UnreadableSettingsAreNamedOnce) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
  need_display();
  std::ofstream(dir.file("keybinds.ini")) << "[player1]\na = Bogus Key\n";
  const ProgramResult r = run({"--window", "--frames", "2"}, {{"GBAVANTRO_SCREEN", "Unlit"},
                                                              {"GBAVANTRO_SAFE_INSETS", "1,2"},
                                                              {"GBAVANTRO_TOUCH_DPI", "wide"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string lines[] = {
      "host_window: GBAVANTRO_SCREEN=\"Unlit\" names no screen kind; ignored\n",
      "host_window: GBAVANTRO_SAFE_INSETS=\"1,2\" is not l,t,r,b; ignored\n",
      "host_window: GBAVANTRO_TOUCH_DPI=\"wide\" is not a number; ignored\n",
      "keybinds.ini: unknown key name \"Bogus Key\" for a; left unbound\n",
  };
  for (const std::string& line : lines) {
    // The second search starts one past the first hit and must find nothing. If the line is
    // missing altogether, npos + 1 wraps to 0 and the search covers the whole text again, so only
    // the first check fails.
    const std::size_t at = r.err.find(line);
    EXPECT_NE(at, std::string::npos) << line << r.err;
    EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << line;
  }
}

TEST_F(WindowRuns, InvalidAssistEventsRefuseEveryRun) {
  GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
  // In order: pump number 0, a save slot of 11, events in descending order, a leading space, and a
  // number too large for 64 bits.
  const char* scripts[] = {"0:fast_on", "5:save11", "10:fast_on;5:fast_off", " 5:fast_on",
                           "99999999999999999999:fast_on"};
  for (const char* script : scripts) {
    for (const bool window : {false, true}) {
      // One server serves all the window runs of this test; it starts at the first of them, after
      // the first headless run.
      if (window && x == nullptr) need_display();
      std::vector<std::string> mode = window ? std::vector<std::string>{"--window"}
                                             : std::vector<std::string>{"--no-window", "--frames", "5"};
      const ProgramResult r = run(mode, {{"GBAVANTRO_ASSIST_SCRIPT", script}}, window);
      EXPECT_EQ(r.exit_code, 1) << script;
      EXPECT_TRUE(has(r.err, "[gbavantro:runtime] invalid Assist script event: ")) << script << "\n" << r.err;
      // The save path is the same in every round, so a file written by any of the refused runs
      // would be noticed here.
      EXPECT_FALSE(fs::exists(dir.file("s.sav"))) << script;
    }
  }
}

// No display: SDL must not settle for its invisible offscreen driver, and the window asked for is
// refused with the reason before the run starts. (A display number nothing listens on: with
// DISPLAY unset X11 would still try :0.)
TEST_F(WindowRuns, NoDisplayRefusesTheWindowWithTheReason) {
  // Passing false keeps run from touching the null x and from adding a second DISPLAY entry after
  // the one given here.
  const ProgramResult r = run({"--window", "--frames", "5"}, {{"DISPLAY", ":32767"}}, false);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(has(r.err, "[gbavantro:runtime] no display: --window cannot open a window here")) << r.err;
  EXPECT_FALSE(has(r.err, "cpu_backend=")) << r.err;
}

}  // namespace
}  // namespace gbavantro
