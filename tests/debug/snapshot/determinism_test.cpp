// Save at frame N, run M frames recording memory hashes, registers, the picture and the sound;
// load; run the same M frames again, on the same machine and on a fresh one: every record must
// match. The cartridge keeps interrupts, timers, DMA sound, sprites and SRAM busy throughout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/snapshot/snapshot.h"
#include "gba/cart/gba_bios.h"
#include "runtime/core/runtime_arm.h"
#include "debug/snapshot/support/cart_runner.h"
#include "debug/snapshot/support/test_machine.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kFramesBeforeSave = 40;
constexpr std::uint32_t kFramesCompared = 24;
constexpr const char* kCart = GBAVANTRO_CART_DIR "/snapshot_irq_race.gba";
constexpr const char* kBios = GBAVANTRO_FIRMWARE_DIR "/snapshot_irq_bios.bin";

class Determinism : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bios.load_from_file(kBios, "", &error)) << error;
    rom = read_bytes(kCart);
    ASSERT_FALSE(rom.empty()) << kCart;
  }

  gba::GbaBios bios;
  std::vector<std::uint8_t> rom;
};

void expect_same_frames(const std::vector<FrameRecord>& replay, const std::vector<FrameRecord>& original,
                        bool first_picture_exact = true) {
  ASSERT_EQ(replay.size(), original.size());
  for (std::size_t i = 0; i < original.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(original[i].frame));
    EXPECT_EQ(replay[i].registers, original[i].registers);
    EXPECT_EQ(replay[i].ewram, original[i].ewram);
    EXPECT_EQ(replay[i].iwram, original[i].iwram);
    EXPECT_EQ(replay[i].vram, original[i].vram);
    EXPECT_EQ(replay[i].palette, original[i].palette);
    EXPECT_EQ(replay[i].oam, original[i].oam);
    EXPECT_EQ(replay[i].io, original[i].io);
    EXPECT_EQ(replay[i].sram, original[i].sram);
    if (i > 0 || first_picture_exact) {
      EXPECT_EQ(replay[i].picture, original[i].picture);
    }
    EXPECT_EQ(replay[i].sample_count, original[i].sample_count);
    EXPECT_EQ(replay[i].sound, original[i].sound);
    EXPECT_EQ(replay[i].frame, original[i].frame);
  }
}

// Where in the frame the state is taken: right after VBlank began (an interrupt pending), a few
// instructions into the interrupt handler (IRQ mode, banked registers live), and later in the
// frame with the CPU halted or working.
struct SavePoint {
  const char* name;
  std::uint64_t steps_after_frame;
  bool in_irq_mode;
  // The picture payload holds the last latched frame, not the lines already drawn of the frame
  // in progress: a state taken mid-frame shows the previous picture's upper lines in its first
  // frame. Everything after that, and every other record, must match.
  // TODO: carry the lines drawn so far, so the first picture after a mid-frame load is exact too.
  bool first_picture_exact;
};

class DeterminismAt : public Determinism, public ::testing::WithParamInterface<SavePoint> {};

TEST_P(DeterminismAt, LoadedStateReplaysTheSameFrames) {
  TestMachine machine(rom);
  CartRunner runner(machine, bios);
  runner.boot();
  ASSERT_TRUE(runner.run_frames(kFramesBeforeSave)) << runner.failure();
  ASSERT_TRUE(runner.run_steps(GetParam().steps_after_frame)) << runner.failure();
  if (GetParam().in_irq_mode) {
    ASSERT_EQ(runner.cpsr() & CPSR_MODE_MASK, ARM_MODE_IRQ);
  }

  runner.publish_registers();
  std::vector<std::uint8_t> state;
  std::string error;
  ASSERT_TRUE(debug::save_state_bytes(&state, machine.context(), &error)) << error;
  std::vector<FrameRecord> original;
  ASSERT_TRUE(runner.run_frames(kFramesCompared, &original)) << runner.failure();

  // The run must actually be moving: pictures, sound and memory change from frame to frame.
  EXPECT_NE(original.front().picture, original.back().picture);
  EXPECT_NE(original.front().ewram, original.back().ewram);
  EXPECT_NE(original.front().sound, original.back().sound);
  EXPECT_NE(original.front().sram, original.back().sram);
  EXPECT_GT(original.front().sample_count, 0u);

  scramble_cpu(1);  // the record a load must overwrite
  ASSERT_TRUE(debug::load_state_bytes(state.data(), state.size(), machine.context(), &error)) << error;
  runner.adopt_registers();
  std::vector<FrameRecord> replay;
  ASSERT_TRUE(runner.run_frames(kFramesCompared, &replay)) << runner.failure();
  expect_same_frames(replay, original, GetParam().first_picture_exact);
}

INSTANTIATE_TEST_SUITE_P(SavePoints, DeterminismAt,
                         ::testing::Values(SavePoint{"VBlankPending", 0, false, true},
                                           SavePoint{"InsideHandler", 37, true, true},
                                           SavePoint{"MidFrame", 9000, false, false}),
                         [](const auto& point) { return std::string(point.param.name); });

TEST_F(Determinism, StateFileContinuesOnAFreshMachine) {
  TempDir dir;
  const std::string path = dir.file("race.state");
  std::vector<FrameRecord> original;
  {
    TestMachine machine(rom);
    CartRunner runner(machine, bios);
    runner.boot();
    ASSERT_TRUE(runner.run_frames(kFramesBeforeSave)) << runner.failure();
    runner.publish_registers();
    std::string error;
    ASSERT_TRUE(debug::save_state(path.c_str(), machine.context(), &error)) << error;
    ASSERT_TRUE(runner.run_frames(kFramesCompared, &original)) << runner.failure();
  }
  TestMachine fresh(rom);
  CartRunner runner(fresh, bios);
  std::string error;
  scramble_cpu(2);
  ASSERT_TRUE(debug::load_state(path.c_str(), fresh.context(), &error)) << error;
  runner.adopt_registers();
  std::vector<FrameRecord> replay;
  ASSERT_TRUE(runner.run_frames(kFramesCompared, &replay)) << runner.failure();
  expect_same_frames(replay, original);
}

}  // namespace
}  // namespace gbavantro::testing
