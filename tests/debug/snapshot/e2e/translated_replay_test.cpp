// The demo cartridge running translated, as the game runs it: save at frame N, run M frames
// recording memory, registers and the picture, load, run the same M frames again; every record
// must match, on the machine that saved and on a freshly started one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/e2e/support/demo_session.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint64_t kFramesCompared = 40;

std::vector<std::string> demo_args(const TempDir& dir) {
  return {"--rom", kDemoRom, "--bios", kVantroBios, "--save", dir.file("demo.sav"), "--no-window", "--quiet"};
}

void expect_same_frames(const std::vector<FrameRecord>& replay, const std::vector<FrameRecord>& original) {
  ASSERT_EQ(replay.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(original[i].frame));
    EXPECT_EQ(replay[i].frame, original[i].frame);
    EXPECT_EQ(replay[i].registers, original[i].registers);
    EXPECT_EQ(replay[i].ewram, original[i].ewram);
    EXPECT_EQ(replay[i].iwram, original[i].iwram);
    EXPECT_EQ(replay[i].vram, original[i].vram);
    EXPECT_EQ(replay[i].oam, original[i].oam);
    EXPECT_EQ(replay[i].palette, original[i].palette);
    EXPECT_EQ(replay[i].io, original[i].io);
    EXPECT_EQ(replay[i].picture, original[i].picture);
  }
}

// Where the state is taken: on the title picture with the switch to the tiled scene (new mode,
// tiles, sprites) still ahead, and inside the scene with sprites and sound moving.
struct SavePoint {
  const char* name;
  std::uint64_t frame;
  friend void PrintTo(const SavePoint& point, std::ostream* out) { *out << point.name << " (frame " << point.frame << ")"; }
};

class TranslatedReplay : public ::testing::TestWithParam<SavePoint> {
 protected:
  TempDir dir;
};

TEST_P(TranslatedReplay, LoadedStateReplaysTheSameFrames) {
  on_guest_stack([&] {
    GameRunInProcess run;
    ASSERT_TRUE(run.start(demo_args(dir)));
    ASSERT_EQ(g_force_interp, 0) << "the demo must run on its translated code";
    ASSERT_TRUE(run.run_frames(GetParam().frame));
    const std::string state = dir.file("replay.state");
    std::string error;
    ASSERT_TRUE(run.save_state(state, &error)) << error;

    std::vector<FrameRecord> original;
    ASSERT_TRUE(run.run_frames(kFramesCompared, &original));
    ASSERT_EQ(original.size(), kFramesCompared);
    // The compared stretch must be moving, or equal records would prove nothing.
    EXPECT_NE(original.front().picture, original.back().picture);
    EXPECT_NE(original.front().ewram, original.back().ewram);

    const std::uint64_t epoch = g_runtime_state_epoch;
    ASSERT_TRUE(run.load_state(state, &error)) << error;
    EXPECT_EQ(run.frame(), GetParam().frame);
    EXPECT_EQ(run.session().counters.frame, GetParam().frame);
    EXPECT_EQ(g_runtime_state_epoch, epoch + 1);
    std::vector<FrameRecord> replay;
    ASSERT_TRUE(run.run_frames(kFramesCompared, &replay));
    expect_same_frames(replay, original);
  });
}

INSTANTIATE_TEST_SUITE_P(SavePoints, TranslatedReplay,
                         ::testing::Values(SavePoint{"BeforeTheScene", 100}, SavePoint{"InTheScene", 200}),
                         [](const ::testing::TestParamInfo<SavePoint>& point) { return std::string(point.param.name); });

// A state file is all a freshly started game needs: the run that continues from it makes the
// frames the saving run made.
TEST(TranslatedStateFile, ContinuesOnAFreshlyStartedGame) {
  TempDir dir;
  const std::string state = dir.file("fresh.state");
  std::vector<FrameRecord> original;
  on_guest_stack([&] {
    GameRunInProcess run;
    ASSERT_TRUE(run.start(demo_args(dir)));
    ASSERT_TRUE(run.run_frames(150));
    std::string error;
    ASSERT_TRUE(run.save_state(state, &error)) << error;
    ASSERT_TRUE(run.run_frames(kFramesCompared, &original));
  });
  ASSERT_EQ(original.size(), kFramesCompared);
  on_guest_stack([&] {
    GameRunInProcess run;
    std::vector<std::string> args = demo_args(dir);
    args.insert(args.end(), {"--load-state", state});  // boots without the intro: the state has the CPU
    ASSERT_TRUE(run.start(args));
    std::string error;
    ASSERT_TRUE(run.load_state(state, &error)) << error;
    std::vector<FrameRecord> replay;
    ASSERT_TRUE(run.run_frames(kFramesCompared, &replay));
    expect_same_frames(replay, original);
  });
}

// What the guest reads from the devices right after a load is what it read right after the save:
// display position and timer counter to the cycle. The demo waits for VBlank halted, which hides
// a device lag from every frame record above; a game that polls a timer would not hide it.
TEST(TranslatedStateFile, DevicesStandWhereTheyStoodOnAFreshlyStartedGame) {
  TempDir dir;
  const std::string state = dir.file("devices.state");
  DeviceTime saved;
  on_guest_stack([&] {
    GameRunInProcess run;
    ASSERT_TRUE(run.start(demo_args(dir)));
    ASSERT_TRUE(run.run_frames(150));
    std::string error;
    ASSERT_TRUE(run.save_state(state, &error)) << error;
    saved = run.device_time_seen_by_guest();
  });
  on_guest_stack([&] {
    GameRunInProcess run;
    std::vector<std::string> args = demo_args(dir);
    args.insert(args.end(), {"--load-state", state});
    ASSERT_TRUE(run.start(args));
    std::string error;
    ASSERT_TRUE(run.load_state(state, &error)) << error;
    const DeviceTime loaded = run.device_time_seen_by_guest();
    EXPECT_EQ(loaded.display, saved.display);
    EXPECT_EQ(loaded.timer0, saved.timer0);
  });
}

// The machine that saved and ran on has its devices lagging the clock when it loads; the
// restore must not apply that lag to the loaded devices.
TEST(TranslatedStateFile, DevicesStandWhereTheyStoodOnTheSavingMachine) {
  TempDir dir;
  const std::string state = dir.file("devices.state");
  on_guest_stack([&] {
    GameRunInProcess run;
    ASSERT_TRUE(run.start(demo_args(dir)));
    ASSERT_TRUE(run.run_frames(150));
    std::string error;
    ASSERT_TRUE(run.save_state(state, &error)) << error;
    const DeviceTime saved = run.device_time_seen_by_guest();
    ASSERT_TRUE(run.run_frames(10));
    ASSERT_TRUE(run.load_state(state, &error)) << error;
    const DeviceTime loaded = run.device_time_seen_by_guest();
    EXPECT_EQ(loaded.display, saved.display);
    EXPECT_EQ(loaded.timer0, saved.timer0);
  });
}

}  // namespace
}  // namespace gbavantro::testing
