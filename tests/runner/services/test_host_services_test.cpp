// The run services the game's own description leaves out, through the test host: suspend on
// terminate and background with resume, rewind history, session diagnostics with their
// retention, the resize-driven view, and on the CPU-bound build the WRAM trace's pass per frame
// and a pause that stops the guest.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;
using Env = std::vector<std::pair<std::string, std::string>>;

const fs::path kHost = fs::path(GBAVANTRO_BUILD_DIR) / "tests/host/gbavantro-test-host";
// The CPU-bound cartridge has its own host program, so run() switches program and ROM together.
const fs::path kCpuHost = fs::path(GBAVANTRO_BUILD_DIR) / "tests/host/gbavantro-test-host-cpu-bound";
const std::string kDemo = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kCpuBound = std::string(GBAVANTRO_CART_DIR) + "/cpu_bound.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr const char* kTitle = "Velocaria";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Opened as binary because it also reads the PNG dump. A missing file gives an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Collects the decimal number that follows each occurrence of the key, in text order. Parsing
// stops at the first character that is not a digit, and a key with no number after it yields 0.
std::vector<std::uint64_t> numbers_after(const std::string& text, const std::string& key) {
  std::vector<std::uint64_t> out;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    out.push_back(std::strtoull(text.c_str() + at + key.size(), nullptr, 10));
  }
  return out;
}

// Each test gets a new fixture and so an empty folder, but the runs within one test share it. The
// suspend and diagnostics tests depend on that, as one run leaves files that the next one finds.
class HostServices : public ::testing::Test {
 protected:
  // host_args go to the test host, game_args after "--" to the runner.
  ProgramResult run(std::vector<std::string> host_args, std::vector<std::string> game_args, Env env = {},
                    std::function<void(pid_t, const fs::path&)> while_running = {}, bool cpu_bound = false) {
    std::vector<std::string> args = std::move(host_args);
    // The save name is relative, so the save and the state files named after it land in the
    // temporary folder the program runs in.
    args.insert(args.end(), {"--", "--rom", cpu_bound ? kCpuBound : kDemo, "--bios", kBios, "--save", "s.sav"});
    // The hash is computed from the cartridge file itself, so a rebuilt cartridge needs no change
    // here.
    if (cpu_bound) args.insert(args.end(), {"--rom-sha1", testing::file_sha1(kCpuBound)});
    args.insert(args.end(), game_args.begin(), game_args.end());
    // Without need_display() there is no server and DISPLAY is not added, which is enough for the
    // runs with --no-window.
    if (x) env.emplace_back("DISPLAY", x->display());
    return testing::run_program(ProgramRun{cpu_bound ? kCpuHost : kHost, args, dir.path(), env, std::move(while_running)});
  }
  // Call this before run(), which takes the display name from the server created here.
  void need_display() {
    x = std::make_unique<testing::XServer>();
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
  }

  std::unique_ptr<testing::XServer> x;
  testing::TempDir dir;
};

TEST_F(HostServices, SuspendOnTerminateAndBackgroundAndResume) {
  need_display();
  const ProgramResult term = run({"--lifecycle", "40:terminating"}, {"--window", "--frames", "200"});
  ASSERT_EQ(term.exit_code, 0) << term.err;
  EXPECT_TRUE(has(term.err, "[gbavantro:runtime] terminating: save=flushed suspend_state=s.suspend.state\n")) << term.err;
  // The marker holds the frame of the suspend, 40, the same number the resumed run reports below.
  EXPECT_EQ(read_all(dir.file("s.suspend.pending")), "40\n");

  const ProgramResult resumed = run({"--resume-suspend"}, {"--window", "--frames", "5"});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_TRUE(has(resumed.out, "suspend_resumed path=\"s.suspend.state\" frame=40\n")) << resumed.out;
  // A resume uses up the marker, so a later start does not find it again.
  EXPECT_FALSE(fs::exists(dir.file("s.suspend.pending")));

  // Removes the first run's state file, so that the check after the next run proves that going to
  // the background wrote a new one.
  fs::remove(dir.file("s.suspend.state"));
  const ProgramResult back = run({"--lifecycle", "30:background"}, {"--window", "--frames", "60"});
  ASSERT_EQ(back.exit_code, 0) << back.err;
  EXPECT_TRUE(has(back.err, "[gbavantro:runtime] entering background: save=flushed suspend_state=s.suspend.state\n"))
      << back.err;
  EXPECT_TRUE(fs::exists(dir.file("s.suspend.state")));
  // The run went on from frame 30 to 60 and ended normally, which clears the marker but leaves the
  // state file.
  EXPECT_FALSE(fs::exists(dir.file("s.suspend.pending")));

  // A marker left by a crash goes at the next normal exit.
  dir.write("s.suspend.pending", "7\n");
  // Started without --resume-suspend, so it is the normal exit and not a resume that removes the
  // marker.
  const ProgramResult normal = run({}, {"--window", "--frames", "3"});
  ASSERT_EQ(normal.exit_code, 0) << normal.err;
  EXPECT_FALSE(fs::exists(dir.file("s.suspend.pending")));
}

TEST_F(HostServices, RewindStepsBackThroughOlderPoints) {
  need_display();
  // The first request comes early and must land on frame 0. The last two are one frame apart, so
  // the second has to step to an older point instead of loading the same one again.
  const ProgramResult r = run({"--rewind", "2", "--rewind-interval", "15"}, {"--window", "--frames", "230"},
                              {{"GBAVANTRO_ASSIST_SCRIPT", "50:rewind;200:rewind;201:rewind"}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::uint64_t> frames = numbers_after(r.out, "rewind_loaded frame=");
  ASSERT_EQ(frames.size(), 3u) << r.out;
  EXPECT_EQ(frames[0], 0u);
  EXPECT_GT(frames[1], frames[2]);
  EXPECT_GT(frames[2], 0u);
  for (std::uint64_t f : frames) EXPECT_EQ(f % 15, 0u) << f;  // captured on the interval
}

TEST_F(HostServices, DiagnosticsKeepTheEightNewestAndReportAFailure) {
  fs::create_directory(dir.file("diagnostics"));
  // Retention must leave files alone that it did not write, so this one has to survive all ten
  // runs.
  dir.write("diagnostics/notes.txt", "not a session file\n");
  // Ten runs write one file each into the same folder, so two must have been removed for eight to
  // remain.
  for (int i = 1; i <= 10; ++i) {
    const ProgramResult r = run({"--diagnostics", "{\"laps\":3}"},
                                {"--no-window", "--frames", std::to_string(i)}, {{"GBAVANTRO_SESSION_DIAGNOSTICS", "1"}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(has(r.err, "[gbavantro:runtime] session diagnostics (exit): diagnostics/session-")) << r.err;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir.file("diagnostics"))) {
    if (e.path().extension() == ".json") files.push_back(e.path());
  }
  EXPECT_EQ(files.size(), 8u);
  EXPECT_TRUE(fs::exists(dir.file("diagnostics/notes.txt")));
  for (const fs::path& f : files) {
    // Stays -1 if the shell prints nothing, so a check that did not run counts as a failure.
    int code = -1;
    // The tool's own output is thrown away and its exit status is echoed, which makes that number
    // the one line the pipe delivers. The quotes keep a path with spaces in one piece.
    const std::string check = "python3 -m json.tool '" + f.string() + "' > /dev/null 2>&1; echo $?";
    std::FILE* p = popen(check.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[16] = {};
    if (std::fgets(buf, sizeof buf, p) != nullptr) code = std::atoi(buf);
    pclose(p);
    EXPECT_EQ(code, 0) << read_all(f.string());
    const std::string text = read_all(f.string());
    EXPECT_TRUE(has(text, "{\"reason\":\"exit\",\"unix_time\":")) << text;
    // The callback's text is embedded as a JSON object and not as a quoted string, and it closes
    // the record.
    EXPECT_TRUE(has(text, ",\"game\":{\"laps\":3}}\n")) << text;
  }

  // A callback that writes nothing: the game is null.
  const ProgramResult silent = run({"--diagnostics", "silent"}, {"--no-window", "--frames", "11"},
                                   {{"GBAVANTRO_SESSION_DIAGNOSTICS", "1"}});
  const std::string marker = "session diagnostics (exit): ";
  const std::size_t at = silent.err.find(marker);
  ASSERT_NE(at, std::string::npos) << silent.err;
  // Cuts the path out of the log line: it starts after the marker and ends before the next " (".
  // It is relative to the run's folder, hence dir.file() below.
  const std::string written = silent.err.substr(at + marker.size(), silent.err.find(" (", at + marker.size()) - at - marker.size());
  EXPECT_TRUE(has(read_all(dir.file(written)), ",\"game\":null}\n")) << written;

  // A folder that cannot be written (here a file in its place, which even root cannot write
  // into): the FAILED line, never the written one.
  fs::remove_all(dir.file("diagnostics"));
  dir.write("diagnostics", "in the way\n");
  const ProgramResult ro = run({"--diagnostics", "{}"}, {"--no-window", "--frames", "2"},
                               {{"GBAVANTRO_SESSION_DIAGNOSTICS", "1"}});
  // Failing to write diagnostics must not change the exit code of the run.
  EXPECT_EQ(ro.exit_code, 0) << ro.err;
  EXPECT_TRUE(has(ro.err, "[gbavantro:runtime] session diagnostics write FAILED: ")) << ro.err;
  EXPECT_FALSE(has(ro.err, "session diagnostics (exit)")) << ro.err;
}

TEST_F(HostServices, ResizeDrivenViewFollowsTheDrawable) {
  need_display();
  const ProgramResult wide = run({"--resize", "576x864", "--frame-log", "f.txt"},
                                 {"--window", "--resize-view", "--frames", "10", "--dump-png", "w.png"},
                                 {{"GBAVANTRO_FORCE_DRAWABLE", "1920x1080"}});
  ASSERT_EQ(wide.exit_code, 0) << wide.err;
  const std::string log = read_all(dir.file("f.txt"));
  // The 284 comes from 160 * 1920 / 1080. The 44 columns beyond the native 240 are split evenly,
  // 22 on each side.
  EXPECT_TRUE(has(log, "logical=284x160 margins=22/22/0/0")) << log;
  // Ten frames run but the line appears once, so the game is told of a change and not of every
  // frame.
  EXPECT_EQ(count_of(log, "view_margins_changed left=22\n"), 1u) << log;
  const std::string png = read_all(dir.file("w.png"));
  ASSERT_GE(png.size(), 24u);
  // PNG stores its sizes with the high byte first. The cast to an unsigned byte keeps values from
  // 0x80 up from being sign-extended and spoiling the upper bits.
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(png[at])) << 24 | std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(png[at + 2])) << 8 | std::uint32_t(std::uint8_t(png[at + 3]));
  };
  // In a PNG the width is at byte 16 and the height at byte 20, which is why at least 24 bytes are
  // required above.
  EXPECT_EQ(be32(16), 284u);
  EXPECT_EQ(be32(20), 160u);

  const ProgramResult tall = run({"--resize", "576x864", "--frame-log", "t.txt"},
                                 {"--window", "--resize-view", "--frames", "5"}, {{"GBAVANTRO_FORCE_DRAWABLE", "1080x1920"}});
  ASSERT_EQ(tall.exit_code, 0) << tall.err;
  // 427 - 160 leaves 267 extra rows, an odd number, so one margin gets 133 and the other 134.
  EXPECT_TRUE(has(read_all(dir.file("t.txt")), "logical=240x427 margins=0/0/133/134")) << read_all(dir.file("t.txt"));

  const ProgramResult keep = run({"--resize", "576x864", "--view-policy", "keep", "--frame-log", "k.txt"},
                                 {"--window", "--resize-view", "--frames", "5"}, {{"GBAVANTRO_FORCE_DRAWABLE", "1920x1080"}});
  ASSERT_EQ(keep.exit_code, 0) << keep.err;
  // The same drawable as in the first run, but under the "keep" policy it must not widen the view.
  EXPECT_FALSE(has(read_all(dir.file("k.txt")), "logical=284x160")) << read_all(dir.file("k.txt"));

  // A window the user resizes: the view follows its new shape.
  const ProgramResult resized = run({"--resize", "576x864", "--frame-log", "r.txt"}, {"--window", "--resize-view"}, {},
                                    [&](pid_t pid, const fs::path&) {
                                      const std::uint64_t id = x->find_window(kTitle);
                                      if (id == 0) {
                                        // This run has no frame limit, so without a window to send
                                        // Escape to it would not end by itself. Killing it lets
                                        // run() return, and the exit code check then fails.
                                        kill(pid, SIGKILL);
                                        return;
                                      }
                                      // 960 by 480 is two to one, so the view becomes 320 by 160
                                      // with (320 - 240) / 2 = 40 columns on each side.
                                      x->run("xdotool windowsize " + std::to_string(id) + " 960 480");
                                      // Wait until the new size is in the log; an Escape sent
                                      // earlier could end the run before a frame is drawn at that
                                      // size.
                                      testing::wait_for_text(dir.file("r.txt"), "logical=320x160", 10000);
                                      x->focus(id);
                                      x->key("Escape");
                                      testing::end_within(pid, 10000);
                                    });
  EXPECT_EQ(resized.exit_code, 0) << resized.err;
  EXPECT_TRUE(has(read_all(dir.file("r.txt")), "logical=320x160 margins=40/40/0/0")) << read_all(dir.file("r.txt"));
}

// A guest that never waits: one trace pass per frame whether the loop or the hook sees it.
TEST_F(HostServices, CpuBoundTracePassPerFrameHeadlessAndWindowed) {
  need_display();
  for (const char* mode : {"--no-window", "--window"}) {
    // The mode is part of the name, so the second run does not write over the first one's trace.
    const std::string trace = std::string("trace") + mode + ".jsonl";
    const ProgramResult r = run({}, {mode, "--frames", "30"}, {{"GBAVANTRO_WRAM_TRACE", trace}}, {}, true);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string text = read_all(dir.file(trace));
    const std::vector<std::uint64_t> passes = numbers_after(text, "{\"f\":");
    ASSERT_FALSE(passes.empty()) << mode;
    // Pass 0 just fills the shadows and logs nothing, so the first number in the file is 1.
    EXPECT_EQ(passes.front(), 1u) << mode;
    // A pass writes a line for each changed byte, so its number can repeat; the set counts each
    // pass once.
    const std::set<std::uint64_t> distinct(passes.begin(), passes.end());
    const std::uint64_t frames = numbers_after(r.out, " ppu_frames=").at(0);
    // One pass per frame: the passes after the first never outnumber the frames run.
    EXPECT_LE(*distinct.rbegin(), frames) << mode;
    // Pass 0 is not in the file, so 30 frames with one pass each give 29 distinct numbers, and 28
    // is the fewest accepted. Two passes per frame would bring the highest number near 60 and fail
    // the check above.
    EXPECT_GE(distinct.size() + 2, frames) << mode;  // and every frame changes something
  }
}

TEST_F(HostServices, PauseStopsABusyGuest) {
  need_display();
  // The counts are taken while the program runs but checked after it has ended, so they live
  // outside the callback.
  std::size_t paused_at = 0;
  std::size_t still_paused = 0;
  std::size_t resumed = 0;
  const ProgramResult r = run({"--frame-log", "f.txt"}, {"--window"}, {}, [&](pid_t pid, const fs::path&) {
    const std::uint64_t id = x->find_window(kTitle);
    if (id == 0) {
      kill(pid, SIGKILL);
      return;
    }
    x->focus(id);
    // The space after 20 keeps the text from matching a later frame such as 200. Waiting for it
    // also ensures enough lines for the check on paused_at.
    testing::wait_for_text(dir.file("f.txt"), "frame=20 ", 10000);
    x->key("shift+p");
    // Gives the key time to arrive and frames already under way time to be logged, so that the
    // first count is taken when the guest has stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    paused_at = count_of(read_all(dir.file("f.txt")), "frame_info");
    // Long enough for a running guest to log many more frames, so an equal count means that it
    // really stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    still_paused = count_of(read_all(dir.file("f.txt")), "frame_info");
    // The same key ends the pause, and the count must then grow again, which shows that the guest
    // was held and not hung.
    x->key("shift+p");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    resumed = count_of(read_all(dir.file("f.txt")), "frame_info");
    x->key("Escape");
    testing::end_within(pid, 10000);
  }, true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(paused_at, 20u);
  EXPECT_EQ(still_paused, paused_at);
  EXPECT_GT(resumed, still_paused);
}

}  // namespace
}  // namespace gbavantro
