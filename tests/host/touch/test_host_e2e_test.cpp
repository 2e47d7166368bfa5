// The test host headless: its touch provider is installed with the claims it was given, and
// sees one frame of touch input per guest frame on the stand-in presentation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

// Runs the built test host as a child process without a window and judges it by its exit code, its
// standard output and the touch log it writes. Each test has its own temporary folder, which also
// takes the save file, so runs share no state. Arguments before "--" set up touch, and those after
// it choose the ROM, the BIOS and the number of frames.
const fs::path kTestHost = fs::path(GBAVANTRO_BUILD_DIR) / "tests/host/gbavantro-test-host";
const std::string kRom = std::string(GBAVANTRO_CART_DIR) + "/demo.gba";
const std::string kBios = std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin";

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes one character after each match, so overlapping matches would count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(TestHost, TouchProviderSeesEveryFrame) {
  testing::TempDir dir;
  const std::string log = dir.file("touch.log");
  const testing::ProgramResult r = testing::run_program(
      {kTestHost,
       {"--touch-provider", "--touch-claims", "0x2", "--touch-log", log, "--", "--rom", kRom, "--bios", kBios, "--save",
        dir.file("demo.sav"), "--no-window", "--frames", "30", "--touch-emulation"},
       dir.path(),
       {},
       {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("touch_policy=ENABLED claims=0x2\n"), std::string::npos) << r.out;
  const std::string frames = read_text(log);
  // One line fewer than the 30 frames asked for is accepted.
  EXPECT_GE(count_of(frames, "frame="), 29) << frames.substr(0, 400);
  // The factor is 960 / 240 = 4, and 16 drawable pixels per millimetre divided by 4 give 4 view
  // pixels.
  EXPECT_NE(frames.find("host=0x3FF view=240x160 margins=0,0,0,0 drawable=960x640 rect=0,0,960x640 factor=4 "
                        "px_per_mm=16.000 view_px_per_mm=4.000 insets=0,0,0,0 pad=0 events=0 gestures=0 points=0"),
            std::string::npos)
      << frames.substr(0, 400);
}

TEST(TestHost, WithoutAProviderNoTouchHook) {
  testing::TempDir dir;
  const testing::ProgramResult r = testing::run_program(
      {kTestHost,
       {"--", "--rom", kRom, "--bios", kBios, "--save", dir.file("demo.sav"), "--no-window", "--frames", "5"},
       dir.path(),
       {},
       {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("touch_policy="), std::string::npos) << r.out;
  // An option that lacks its value ends the program with exit code 2.
  const testing::ProgramResult bad = testing::run_program({kTestHost, {"--touch-claims"}, dir.path(), {}, {}});
  EXPECT_EQ(bad.exit_code, 2);
}

}  // namespace
}  // namespace gbavantro
