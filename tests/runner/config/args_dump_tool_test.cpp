// The options record as the dump tool prints it: configuration file, command line and
// environment in their order, seen from outside the process.
#include <string>

#include <gtest/gtest.h>

#include "runner/support/child_process.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

const std::string kTool = std::string(GBAVANTRO_BUILD_DIR) + "/gbavantro-args-dump";

bool has_line(const std::string& out, const std::string& line) {
  return out.find("\n" + line + "\n") != std::string::npos || out.rfind(line + "\n", 0) == 0;
}

TEST(ArgsDumpTool, ConfigThenCommandLineThenEnvironment) {
  testing::TempDir dir;
  dir.write("game.toml",
            "[bios]\nhle = true\n[video]\nwidescreen = 40\n[save]\ntype = eeprom\nsize = 512\n");
  const testing::ChildResult r = testing::run_child(
      kTool, {"--widescreen", "8", "--no-bios-hle", "--steps", "0x10", "--fullscreen=7"},
      {"GBAVANTRO_BIOS_HLE=1", "GBAVANTRO_VIEW_ZOOM=2"}, dir.path().string());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(has_line(r.out, "config_path=game.toml")) << r.out;
  EXPECT_TRUE(has_line(r.out, "short_name=Velocaria (USA)"));
  EXPECT_TRUE(has_line(r.out, "view_width=256"));  // command line over game.toml
  EXPECT_TRUE(has_line(r.out, "bios_hle=true"));   // environment over command line
  EXPECT_TRUE(has_line(r.out, "save_type=EEPROM"));
  EXPECT_TRUE(has_line(r.out, "save_size=512"));
  EXPECT_TRUE(has_line(r.out, "steps=16"));
  EXPECT_TRUE(has_line(r.out, "has_steps=true"));
  EXPECT_TRUE(has_line(r.out, "window=false"));  // a step limit keeps the run headless
  EXPECT_TRUE(has_line(r.out, "fullscreen=2"));
  EXPECT_TRUE(has_line(r.out, "view_zoom=2"));
}

TEST(ArgsDumpTool, NoWindowRunsOneHeadlessFrame) {
  testing::TempDir dir;
  const testing::ChildResult r = testing::run_child(kTool, {"--no-window"}, {}, dir.path().string());
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_TRUE(has_line(r.out, "frames=1")) << r.out;
  EXPECT_TRUE(has_line(r.out, "has_frames=true"));
  EXPECT_TRUE(has_line(r.out, "quiet=false"));
}

TEST(ArgsDumpTool, RefusalsEndWithExitCodeOne) {
  testing::TempDir dir;
  EXPECT_EQ(testing::run_child(kTool, {"--tcp", "65536"}, {}, dir.path().string()).exit_code, 1);
  // An existing configuration file that is malformed ends the run; a missing one does not.
  dir.write("bad.toml", "[save]\ntype = flash\n");
  EXPECT_EQ(testing::run_child(kTool, {"bad.toml"}, {}, dir.path().string()).exit_code, 1);
  EXPECT_EQ(testing::run_child(kTool, {"missing.toml"}, {}, dir.path().string()).exit_code, 0);
}

}  // namespace
}  // namespace gbavantro
