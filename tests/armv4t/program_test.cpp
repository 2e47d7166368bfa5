// The self-checking ARM and Thumb programs (assembled from programs/) run in the interpreter
// on a flat memory and report through their results block; see programs/check.inc.
#include <gtest/gtest.h>

#include <string>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/program_runner.h"

namespace armv4t::testing {
namespace {

// The block starts with four words: marker, passed, failed and declared counts. Failure records of
// 16 bytes follow from offset 16, each starting with check number, actual value and expected
// value.
constexpr std::uint32_t kResults = 0x02000000;
constexpr std::uint32_t kDoneMarker = 0x444F4E45;
constexpr std::uint32_t kMaxFailures = 32;
constexpr std::uint64_t kStepLimit = 2'000'000;

class ProgramTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramTest, PassesEveryCheck) {
  const std::string path = std::string(ARMV4T_PROGRAM_DIR) + "/" + GetParam() + ".bin";
  const auto image = read_file(path);
  ASSERT_FALSE(image.empty()) << path;
  // FlatBus::load drops bytes that fall outside memory without a word, so an oversized image has
  // to be caught here.
  ASSERT_LE(image.size(), FlatBus::kLowSize);

  FlatBus bus;
  bus.load(0, image);
  CPUState state = reset_state();
  const RunOutcome outcome = run_program(state, bus, kStepLimit);
  ASSERT_TRUE(outcome.halted) << outcome.error << " (pc=0x" << std::hex << state.R[15] << ")";

  const std::uint32_t marker = bus.peek32(kResults);
  const std::uint32_t passed = bus.peek32(kResults + 4);
  const std::uint32_t failed = bus.peek32(kResults + 8);
  const std::uint32_t declared = bus.peek32(kResults + 12);
  EXPECT_EQ(marker, kDoneMarker) << "an unexpected exception vector was taken";
  // Records count from 1 because slot 0 is the header. With 40 failures only 32 records are read,
  // but the count check below still reports 40.
  for (std::uint32_t i = 1; i <= failed && i <= kMaxFailures; ++i) {
    const std::uint32_t record = kResults + 16 * i;
    ADD_FAILURE() << GetParam() << ": check " << std::dec << bus.peek32(record) << " got 0x"
                  << std::hex << bus.peek32(record + 4) << ", expected 0x" << bus.peek32(record + 8);
  }
  EXPECT_EQ(failed, 0u);
  // Memory starts as zeros, so a program that halted without declaring checks would otherwise
  // satisfy passed == declared with 0 == 0.
  EXPECT_GT(declared, 0u);
  EXPECT_EQ(passed, declared) << "some checks never ran";
  // The peeks above do not count, so these totals come from the program's own run.
  EXPECT_EQ(bus.stray_accesses, 0u);
  EXPECT_EQ(bus.misaligned_accesses, 0u);
}

// Each name serves twice: as the stem of the .bin file and as the readable suffix of the test.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values("arm_shifter", "arm_alu", "arm_multiply", "arm_memory",
                                           "arm_block", "arm_modes", "thumb_ops"),
                         [](const auto& param_info) { return std::string(param_info.param); });

}  // namespace
}  // namespace armv4t::testing
