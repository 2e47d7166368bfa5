// Keys and hotkeys end to end: XTEST key presses into the real window, the key-logging
// cartridge's SRAM log read back from its battery save, the window's name and size.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "host/support/x_session.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"
#include "support/outside_tool.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;
using testing::ProgramRun;

// Runs the built program in a window on a private X server, presses keys through xdotool and
// checks what came of them. Each test hands run_window a function that acts on the open window and
// ends the run with Escape. The two key tests then read the KEYINPUT values back from k.sav, while
// the two hotkey tests record the window's title or size during the run and judge them after it.
// Settings files have to be in the temporary directory before run_window starts the program.
const std::string kKeylog = std::string(GBAVANTRO_CART_DIR) + "/keylog.gba";
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";
constexpr const char* kTitle = "Velocaria";
constexpr std::uint32_t kLogMagic = 0x474F4C4B;  // "KLOG"
// A word with the record count follows the magic, and records start at byte 8. Each record is 8
// bytes with the key value in its second word, so the first value lies at byte 12 and the next at
// byte 20.
constexpr std::size_t kLogCountAt = 4;
constexpr std::size_t kLogRecordsAt = 8;
constexpr std::size_t kLogRecordBytes = 8;

// Reads four bytes, low byte first, without a bounds check, so the caller makes sure that at + 3
// is inside b. The top byte is widened to unsigned before its shift because a value of 0x80 or
// more moved up 24 bits does not fit a signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// The KEYINPUT values the cartridge logged, in order.
std::vector<std::uint16_t> key_log(const std::string& save) {
  const std::vector<std::uint8_t> b = testing::read_bytes(save);
  std::vector<std::uint16_t> keys;
  // A save too short for magic and count, or with another magic, gives an empty list. The size
  // test comes first, since it is what allows the two header words to be read.
  if (b.size() < kLogRecordsAt || le32(b, 0) != kLogMagic) return keys;
  const std::uint32_t count = le32(b, kLogCountAt);
  // The count comes from the file, so the file's size bounds the loop too: a 32-byte save yields
  // at most three records (8 + 3 * 8 = 32), whatever its count says.
  for (std::uint32_t i = 0; i < count && kLogRecordsAt + (i + 1) * kLogRecordBytes <= b.size(); ++i) {
    keys.push_back(static_cast<std::uint16_t>(le32(b, kLogRecordsAt + i * kLogRecordBytes + 4)));
  }
  return keys;
}

bool logged(const std::vector<std::uint16_t>& keys, std::uint16_t value) {
  return std::find(keys.begin(), keys.end(), value) != keys.end();
}

class WindowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    GBAVANTRO_NEED_TOOL("Xvfb", "xvfb");
    GBAVANTRO_NEED_TOOL("xdotool", "xdotool");
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  }

  // A window run of rom; act gets the window once it is up and must end the run.
  ProgramResult run_window(const std::string& rom, const std::function<void(std::uint64_t)>& act) {
    std::vector<std::string> args = {"--rom", rom, "--bios", kBios, "--save", dir.file("k.sav"), "--window"};
    // The hash is computed from the cartridge file itself, so a rebuilt cartridge needs no new
    // constant here.
    if (rom == kKeylog) args.insert(args.end(), {"--rom-sha1", testing::file_sha1(kKeylog)});
    return testing::run_program(ProgramRun{exe, args, dir.path(), {{"DISPLAY", x.display()}},
                                           [&](pid_t pid, const fs::path&) {
                                             const std::uint64_t id = x.find_window(kTitle);
                                             // With no window there is nothing to send Escape to,
                                             // so the process is killed and act is not called;
                                             // whatever act would have filled in keeps its initial
                                             // value.
                                             if (id == 0) {
                                               kill(pid, SIGKILL);
                                               return;
                                             }
                                             // xdotool's key presses go to whichever window has
                                             // the focus, so this has to come before act.
                                             x.focus(id);
                                             act(id);
                                             testing::end_within(pid, 15000);
                                           }});
  }
  // Several names in one string go down together: "x Up" holds both keys for 400 ms, many frames
  // at the console's rate of about 60 a second. The pause after the release keeps one hold apart
  // from the next.
  void hold(const std::string& keys) {
    x.run("xdotool keydown " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    x.run("xdotool keyup " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  testing::XServer x;
  testing::TempDir dir;
  // Declared after dir because members are initialised in order and the copy needs the directory.
  // The copy also puts the ini files the tests write beside the executable.
  fs::path exe = testing::copy_game_executable(dir.path());
};

TEST_F(WindowInput, DefaultKeysReachKeyinput) {
  const ProgramResult r = run_window(kKeylog, [&](std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold("x Up");
    hold("Return");  // Start by default
    x.key("Escape");
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::uint16_t> keys = key_log(dir.file("k.sav"));
  ASSERT_FALSE(keys.empty());
  // KEYINPUT has a 0 bit for a held key, so 0x3FF means that none of the ten is down. The wait
  // before the first hold gives the cartridge time to log this idle state first.
  EXPECT_EQ(keys.front(), 0x3FF);
  // A is bit 0 and Up bit 6: 0x3FF - 0x41 = 0x3BE. The value is searched for anywhere in the log,
  // as the two keys may go down on different frames and leave other values around it.
  EXPECT_TRUE(logged(keys, 0x3BE));  // A and Up
  EXPECT_TRUE(logged(keys, 0x3F7));  // Start
}

TEST_F(WindowInput, KeybindsIniRebindsBesideTheExecutable) {
  std::ofstream(dir.file("keybinds.ini")) << "[player1]\na = Enter\n";
  const ProgramResult r = run_window(kKeylog, [&](std::uint64_t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold("Return");
    x.key("Escape");
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::uint16_t> keys = key_log(dir.file("k.sav"));
  // Start is bit 3 and A bit 0, so both held give 0x3FF - 0x9 = 0x3F6. If the new binding replaced
  // the default one, the log would hold 0x3FE instead.
  EXPECT_TRUE(logged(keys, 0x3F6)) << "Return presses A (and still Start)";
}

TEST_F(WindowInput, FpsReadoutToggleOnlyWithoutModifiers) {
  std::string after_shift;
  std::string after_f;
  const ProgramResult r = run_window(kRom, [&](std::uint64_t id) {
    // The modified key goes first, while the readout is still off, so a wrong toggle would show in
    // after_shift. Each wait leaves the title a second to change.
    x.key("shift+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    after_shift = x.window_name(id);
    x.key("f");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    after_f = x.window_name(id);
    x.key("Escape");
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(after_shift, "Velocaria (USA)");
  // rfind with position 0 matches at the very start only, which makes it a prefix test. The three
  // escaped bytes are a long dash in UTF-8. The number between the dash and " fps" varies and is
  // not checked.
  EXPECT_TRUE(after_f.rfind("Velocaria (USA) \xE2\x80\x94 ", 0) == 0 && after_f.size() > 4 &&
              after_f.compare(after_f.size() - 4, 4, " fps") == 0)
      << after_f;
}

TEST_F(WindowInput, TwoHotkeysOnOneKeyBothFire) {
  std::ofstream(dir.file("config.ini")) << "[KeyMap]\nVolumeUp = Keypad +\nWindowBigger = Keypad +\n";
  int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
  const ProgramResult r = run_window(kRom, [&](std::uint64_t id) {
    x.window_size(id, &w0, &h0);
    x.key("KP_Add");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    x.window_size(id, &w1, &h1);
    x.key("Escape");
  });
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(w0, 720);
  EXPECT_EQ(h0, 480);
  // The size goes from three times 240 x 160 to four times, which shows that the VolumeUp binding
  // on the same key does not keep WindowBigger from firing.
  EXPECT_EQ(w1, 960);
  EXPECT_EQ(h1, 640);
}

}  // namespace
}  // namespace gbavantro
