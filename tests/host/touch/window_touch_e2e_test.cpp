// Touch end to end under a private X server: mouse touch emulation turns XTEST clicks into
// fingers of SDL's mouse touch device. The on-screen pad drawn over the picture and pressing A;
// the test host's touch provider seeing a press in the picture; the pad toggle and config.ini.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "host/support/read_only_folder.h"
#include "host/support/x_session.h"
#include "host/touch/touch_pad.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

// Runs the built programs in a window on a private X server, plays the user with xdotool and
// judges the run by what it leaves behind. The evidence is the key log in the cartridge's save,
// the provider's touch log, window captures, the error output and config.ini. Each test puts a
// program in its temporary folder, calls run_window with an action that presses and finally sends
// Escape, and reads the results once the program has ended. Press positions come from
// compute_pad_layout with the geometry the window should have, so a layout that differs makes the
// presses miss.
const std::string kKeylog = std::string(GBAVANTRO_CART_DIR) + "/keylog.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
const fs::path kTestHost = fs::path(GBAVANTRO_BUILD_DIR) / "tests/host/gbavantro-test-host";
constexpr const char* kTitle = "Velocaria";
// 240 x 3 wide and 160 x 3 high, so window pixels divided by 3 are view pixels.
constexpr int kWindowW = 720;  // scale 3
constexpr int kWindowH = 480;
constexpr float kMm96 = 96.0f / 25.4f;
constexpr std::uint32_t kLogMagic = 0x474F4C4B;  // "KLOG"
// The header is two words, the magic and the record count. The key value is the second word of a
// record.
constexpr std::size_t kLogRecordsAt = 8;
constexpr std::size_t kLogRecordBytes = 8;

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened first because a shift by 24 in a signed int could reach the sign bit.
  // The index is not checked here, so callers make sure that four bytes exist.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// The KEYINPUT values the key-logging cartridge recorded.
std::vector<std::uint16_t> key_log(const std::string& save) {
  const std::vector<std::uint8_t> b = testing::read_bytes(save);
  std::vector<std::uint16_t> keys;
  // A missing, short or foreign save gives an empty list, and the key checks then fail without
  // reading past the data.
  if (b.size() < kLogRecordsAt || le32(b, 0) != kLogMagic) return keys;
  const std::uint32_t count = le32(b, 4);
  // The count comes from the file, so the size limits it too: a file of 24 bytes yields at most
  // (24 - 8) / 8 = 2 records.
  for (std::uint32_t i = 0; i < count && kLogRecordsAt + (i + 1) * kLogRecordBytes <= b.size(); ++i) {
    keys.push_back(static_cast<std::uint16_t>(le32(b, kLogRecordsAt + i * kLogRecordBytes + 4)));
  }
  return keys;
}

bool logged(const std::vector<std::uint16_t>& keys, std::uint16_t value) {
  return std::find(keys.begin(), keys.end(), value) != keys.end();
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // A file that cannot be opened gives an empty string, so a search in it finds nothing.
  text << in.rdbuf();
  return text.str();
}

// The gesture lines of a provider log, for failure messages.
std::string gesture_lines(const std::string& log) {
  std::istringstream in(log);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    // Only lines that begin with this text count, including its two leading spaces.
    if (line.find("  gesture ") == 0) out += line + "\n";
  }
  return out;
}

// The pad's layout as the window computes it for its 720 x 480 drawable at 96 dpi.
PadLayout window_pad(int width = kWindowW, int picture_x = 0, int picture_w = kWindowW) {
  OverlayGeometry g;
  g.drawable_w = width;
  g.drawable_h = kWindowH;
  // The defaults describe the unresized window, filled by the picture. A letterboxed window passes
  // its own width and the picture's offset.
  g.rect = {picture_x, 0, picture_w, kWindowH, 0};
  g.view_w = 240;
  g.view_h = 160;
  g.px_per_mm = kMm96;
  // The default state leaves the toggle at its standard place, where the toggle tests press it.
  return compute_pad_layout(g, TouchPadState{});
}

// Inside one of the pad's shapes, outlines included (with a pixel to spare for edges).
bool on_pad_shape(const PadLayout& l, int px, int py) {
  // Measures from the middle of the pixel, not its corner.
  const float x = static_cast<float>(px) + 0.5f;
  const float y = static_cast<float>(py) + 0.5f;
  // Half the outline plus the spare for edges. At 96 dpi 0.45 mm is 1.7 px, so the minimum of 2
  // applies and grow is 1 + 1.5 = 2.5 px.
  const float grow = std::max(2.0f, 0.45f * kMm96) / 2 + 1.5f;
  auto in_rect = [&](float rx, float ry, float rw, float rh) {
    return x >= rx - grow && x <= rx + rw + grow && y >= ry - grow && y <= ry + rh + grow;
  };
  auto in_circle = [&](float cx, float cy, float r) { return std::hypot(x - cx, y - cy) <= r + grow; };
  // The d-pad is tested as two crossing bars. The toggle is left out, so a change in its pixels
  // counts as outside the pad.
  return in_rect(l.dpad_x - l.dpad_arm / 2, l.dpad_y - l.dpad_half, l.dpad_arm, 2 * l.dpad_half) ||
         in_rect(l.dpad_x - l.dpad_half, l.dpad_y - l.dpad_arm / 2, 2 * l.dpad_half, l.dpad_arm) ||
         in_circle(l.a_x, l.a_y, l.a_radius) || in_circle(l.b_x, l.b_y, l.b_radius) ||
         in_rect(l.l.x, l.l.y, l.l.w, l.l.h) || in_rect(l.r.x, l.r.y, l.r.w, l.r.h) ||
         in_rect(l.select.x, l.select.y, l.select.w, l.select.h) || in_rect(l.start.x, l.start.y, l.start.w, l.start.h);
}

class WindowTouch : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  }

  // A window run of the key-logging cartridge; act gets the window once it is up and ends the run.
  ProgramResult run_window(const fs::path& exe, std::vector<std::string> host_args, const fs::path& save,
                           const std::function<void(std::uint64_t)>& act) {
    // The host's own options go first, and callers end them with "--" where the test host needs
    // it; the options common to the runs follow.
    std::vector<std::string> args = std::move(host_args);
    args.insert(args.end(), {"--rom", kKeylog, "--bios", kBios, "--save", save.string(), "--window",
                             "--rom-sha1", testing::file_sha1(kKeylog), "--touch-emulation"});
    return testing::run_program(ProgramRun{exe,
                                           args,
                                           dir.path(),
                                           {{"DISPLAY", x.display()}, {"GBAVANTRO_TOUCH_DPI", "96"}},
                                           [&](pid_t pid, const fs::path&) {
                                             const std::uint64_t id = x.find_window(kTitle);
                                             // Without a window the action could never send
                                             // Escape, so the program is killed to end the run.
                                             if (id == 0) {
                                               kill(pid, SIGKILL);
                                               return;
                                             }
                                             // Key presses need the focus, and the pause lets the
                                             // window settle before the first one.
                                             x.focus(id);
                                             std::this_thread::sleep_for(std::chrono::milliseconds(500));
                                             act(id);
                                             testing::end_within(pid, 15000);
                                           }});
  }
  // A press held at a point of the window, in window pixels.
  void press(std::uint64_t window, float wx, float wy, int hold_ms = 400) {
    const std::string id = std::to_string(window);
    // The coordinates are cut to whole pixels, counted from the window's own corner.
    x.run("xdotool mousemove --window " + id + " " + std::to_string(static_cast<int>(wx)) + " " +
          std::to_string(static_cast<int>(wy)));
    // Lets the move arrive before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    x.run("xdotool mousedown 1");
    // The default of 400 ms spans many frames for the key log yet stays under the 450 ms of a long
    // press.
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    x.run("xdotool mouseup 1");
    // Gives the release time to be handled before the next action, which is often Escape.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  fs::path copy_test_host() {
    // Run from the temporary folder, the program works beside the config.ini a test puts there and
    // not in the build folder.
    const fs::path target = dir.path() / "gbavantro-test-host";
    fs::copy_file(kTestHost, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
    return target;
  }

  testing::XServer x;
  testing::TempDir dir;
};

TEST_F(WindowTouch, PadDrawsOverThePictureAndPressesA) {
  const fs::path exe = testing::copy_game_executable(dir.path());
  const PadLayout pad = window_pad();
  testing::Capture plain;
  // The first run has no config.ini and serves as the picture without the pad.
  ProgramResult r = run_window(exe, {}, dir.path() / "plain.sav", [&](std::uint64_t id) {
    plain = testing::capture_window(x, id, dir.path().string());
    x.key("Escape");
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(plain.ok);

  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // second run starts.
  std::ofstream(dir.file("config.ini")) << "[Touch]\npad_visible = 1\n";
  testing::Capture with_pad;
  r = run_window(exe, {}, dir.path() / "k.sav", [&](std::uint64_t id) {
    // Captured before the press, while the buttons still have their resting colours.
    with_pad = testing::capture_window(x, id, dir.path().string());
    press(id, pad.a_x, pad.a_y);
    x.key("Escape");
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(with_pad.ok);
  // The loop uses one pair of coordinates for both captures, so their sizes have to agree first.
  ASSERT_EQ(with_pad.width, plain.width);
  ASSERT_EQ(with_pad.height, plain.height);
  int outside = 0;
  int inside = 0;
  for (int py = 0; py < plain.height; ++py) {
    for (int px = 0; px < plain.width; ++px) {
      // Compares the three colour bytes. Differing pixels are counted by whether a pad shape
      // covers them.
      if (std::equal(plain.at(px, py), plain.at(px, py) + 3, with_pad.at(px, py))) continue;
      (on_pad_shape(pad, px, py) ? inside : outside) += 1;
    }
  }
  // Also relies on the cartridge showing the same picture in both runs, since a change of its own
  // would be counted too.
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 1000);
  EXPECT_FALSE(std::equal(plain.at(int(pad.a_x), int(pad.a_y)), plain.at(int(pad.a_x), int(pad.a_y)) + 3,
                          with_pad.at(int(pad.a_x), int(pad.a_y))));
  // KEYINPUT bits are 0 while a key is held. All ten released read 0x3FF, and A, bit 0, makes it
  // 0x3FE.
  EXPECT_TRUE(logged(key_log(dir.file("k.sav")), 0x3FE)) << r.err;
}

// Widened to 960 x 480, the fixed mode letterboxes the 720 x 480 picture at x 120 and the pad's
// A button lies in the right-hand margin, where SDL's own finger positions stop at the picture.
TEST_F(WindowTouch, PadWorksInTheLetterboxMargin) {
  const fs::path exe = testing::copy_game_executable(dir.path());
  std::ofstream(dir.file("config.ini")) << "[Touch]\npad_visible = 1\n";
  const PadLayout pad = window_pad(960, 120, 720);
  // The picture ends at 120 + 720 = 840. The whole button must lie beyond it, or the press would
  // not test the margin.
  ASSERT_GT(pad.a_x - pad.a_radius, 840.0f);
  const ProgramResult r = run_window(exe, {}, dir.path() / "k.sav", [&](std::uint64_t id) {
    x.run("xdotool windowsize " + std::to_string(id) + " 960 480");
    // Waits for the window to take its new size, because the press position is computed for 960
    // pixels.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    press(id, pad.a_x, pad.a_y);
    x.key("Escape");
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Confirms that the resize took effect, which tells a failed resize from a lost press.
  EXPECT_NE(r.err.find("drawable=960x480"), std::string::npos) << r.err;
  EXPECT_TRUE(logged(key_log(dir.file("k.sav")), 0x3FE)) << r.err;
}

TEST_F(WindowTouch, TestHostProviderSeesAPressInThePicture) {
  const fs::path exe = copy_test_host();
  const std::string log = dir.file("touch.log");
  const ProgramResult r = run_window(exe, {"--touch-provider", "--touch-claims", "0x2", "--touch-log", log, "--"},
                                     dir.path() / "k.sav", [&](std::uint64_t id) {
                                       // 360 / 3 = 120 and 240 / 3 = 80.
                                       press(id, 360, 240);  // view (120, 80)
                                       x.key("Escape");
                                     });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A window run is quiet (its status line is checked headless); the window reports the policy.
  EXPECT_NE(r.err.find("host_window: touch policy=game claims=0x2 pad=hidden(default) emulation=on px_per_mm=3.78"),
            std::string::npos)
      << r.err;
  // The pad is hidden in this run, so the A press cannot come from one of its buttons.
  EXPECT_TRUE(logged(key_log(dir.file("k.sav")), 0x3FE));
  const std::string frames = read_text(log);
  // The log line is matched in two pieces because the pointer number between them is not fixed.
  EXPECT_NE(frames.find("phase=down pointer="), std::string::npos) << frames.substr(0, 2000);
  EXPECT_NE(frames.find("source=mouse x=120.0 y=80.0 dx=360.0 dy=240.0 in_view=1"), std::string::npos)
      << frames.substr(0, 2000);
}

TEST_F(WindowTouch, MouseTapsBackKeyAndHeldPressBecomeGestures) {
  const fs::path exe = copy_test_host();
  const std::string log = dir.file("touch.log");
  const ProgramResult r = run_window(exe, {"--touch-provider", "--touch-claims", "0x2", "--touch-log", log, "--"},
                                     dir.path() / "k.sav", [&](std::uint64_t id) {
                                       press(id, 360, 240, 800);  // held past the 450 ms long press
                                       // Both clicks happen where the press left the mouse, which
                                       // is why their gestures are expected at (120, 80).
                                       x.run("xdotool click 3");  // right: two-finger tap
                                       x.run("xdotool click 2");  // middle: three-finger tap
                                       x.key("BackSpace");        // back, under touch emulation
                                       // Leaves time for the last gestures to reach the log before
                                       // the program is told to end.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       x.key("Escape");
                                     });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string frames = read_text(log);
  EXPECT_NE(frames.find("kind=long_press pointer="), std::string::npos) << frames.substr(0, 2000);
  // The kind is matched with its prefix and the space after it, so the two-finger and three-finger
  // taps do not count.
  EXPECT_EQ(frames.find("kind=tap "), std::string::npos) << "no tap after a long press";
  EXPECT_NE(frames.find("kind=two_finger_tap pointer=0 x=120.0 y=80.0 fingers=2"), std::string::npos) << gesture_lines(frames);
  EXPECT_NE(frames.find("kind=three_finger_tap pointer=0 x=120.0 y=80.0 fingers=3"), std::string::npos);
  // Back comes from a key and has no place in the picture, so its position is zero.
  EXPECT_NE(frames.find("kind=back pointer=0 x=0.0 y=0.0 fingers=1"), std::string::npos);
}

TEST_F(WindowTouch, ToggleTapShowsThePadAndSavesIt) {
  const fs::path exe = copy_test_host();
  // Holds sections that have nothing to do with touch, to show that saving keeps them.
  const std::string launcher = "[Launcher]\nassist_tools = 1\n\n[KeyMap]\nPause = Shift+P\n";
  std::ofstream(dir.file("config.ini"), std::ios::binary) << launcher;
  const PadLayout pad = window_pad();
  testing::Capture before;
  testing::Capture after;
  const ProgramResult r = run_window(exe, {"--touch-provider", "--touch-claims", "0x2", "--"}, dir.path() / "k.sav",
                                     [&](std::uint64_t id) {
                                       before = testing::capture_window(x, id, dir.path().string());
                                       // Presses the middle of the toggle for 100 ms, short enough
                                       // for a tap.
                                       press(id, pad.toggle.x + pad.toggle.w / 2, pad.toggle.y + pad.toggle.h / 2, 100);
                                       // Gives the pad time to be drawn before the second capture.
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       after = testing::capture_window(x, id, dir.path().string());
                                       x.key("Escape");
                                     });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("host_window: touch pad shown"), std::string::npos) << r.err;
  // The whole file is compared: the old text is unchanged, and the new section follows after an
  // empty line.
  EXPECT_EQ(read_text(dir.path() / "config.ini"), launcher + "\n[Touch]\npad_visible = 1\n");
  ASSERT_TRUE(before.ok && after.ok);
  const int ax = static_cast<int>(pad.a_x), ay = static_cast<int>(pad.a_y);
  // The middle of A is plain picture before the tap and button fill after it.
  EXPECT_FALSE(std::equal(before.at(ax, ay), before.at(ax, ay) + 3, after.at(ax, ay))) << "the pad appeared";
}

TEST_F(WindowTouch, ReadOnlyFolderKeepsConfigIni) {
  const fs::path exe = copy_test_host();
  const std::string launcher = "[Launcher]\nassist_tools = 1\n";
  std::ofstream(dir.file("config.ini"), std::ios::binary) << launcher;
  // The save goes into a folder of its own, apart from config.ini, whose folder is made read-only
  // during the run.
  fs::create_directory(dir.path() / "saves");
  // Declared outside the action so that it lasts until the program has ended, not just until the
  // action returns.
  std::unique_ptr<testing::ReadOnlyFolder> read_only;
  const PadLayout pad = window_pad();
  const ProgramResult r = run_window(exe, {"--touch-provider", "--touch-claims", "0x2", "--"},
                                     dir.path() / "saves" / "k.sav", [&](std::uint64_t id) {
                                       // Read-only once the run has its output files open.
                                       read_only = std::make_unique<testing::ReadOnlyFolder>(dir.path().string());
                                       press(id, pad.toggle.x + pad.toggle.w / 2, pad.toggle.y + pad.toggle.h / 2, 100);
                                       x.key("Escape");
                                     });
  // Read before the reset empties the pointer. It is also false when no window came up and the
  // action never ran.
  const bool held = read_only != nullptr && read_only->ok();
  // Dropped before the skip and the checks below, which can leave the test early.
  read_only.reset();
  if (!held) GTEST_SKIP() << "this file system cannot make the folder read-only for root";
  // A failed save of the setting must not fail the run: it ends normally, reports the problem and
  // leaves the file as it was.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("host_window: touch config not saved: "), std::string::npos) << r.err;
  EXPECT_EQ(read_text(dir.path() / "config.ini"), launcher);
}

}  // namespace
}  // namespace gbavantro
