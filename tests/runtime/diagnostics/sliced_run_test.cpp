// The interrupt-counting cartridge run in session slices must end where the free-running run
// ends: the same result block, with the clock and the devices level.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "carts/irq_counts.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_harness.h"
#include "support/sliced_runner.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint64_t kInstructionLimit = 200'000'000;

std::vector<std::uint8_t> cartridge(const char* name) {
  return read_binary(std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba");
}
std::vector<std::uint8_t> our_bios() { return read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin"); }

std::vector<std::uint32_t> result_words(const MachineHarness& m) {
  std::vector<std::uint32_t> words(sizeof(IrqCountsResult) / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = m.ewram_word(static_cast<std::uint32_t>(i * 4));
  return words;
}

std::vector<std::uint32_t> free_running(BootMode mode) {
  MachineHarness m(cartridge("irq_counts"), our_bios(), mode);
  EXPECT_TRUE(m.run_until_word(offsetof(IrqCountsResult, magic), IRQ_COUNTS_MAGIC, kInstructionLimit));
  return result_words(m);
}

void expect_sliced_run_matches(BootMode mode) {
  const std::vector<std::uint32_t> expected = free_running(mode);
  ASSERT_EQ(expected[0], IRQ_COUNTS_MAGIC);

  MachineHarness m(cartridge("irq_counts"), our_bios(), mode);
  SlicedRunner runner(m);
  ASSERT_TRUE(runner.run_until_word(offsetof(IrqCountsResult, magic), IRQ_COUNTS_MAGIC, kInstructionLimit));
  EXPECT_EQ(result_words(m), expected);
  EXPECT_EQ(g_runtime_cycles, m.device_cycles());
  // Slicing really happened: many slices, several instructions in the longer ones.
  EXPECT_GT(runner.slices(), 1000u);
  EXPECT_GT(runner.longest_slice(), 4u);
  EXPECT_LT(runner.slices(), runner.instructions());
}

TEST(SlicedRun, InterruptCountsThroughOurBiosMatchAFreeRun) { expect_sliced_run_matches(BootMode::kBiosReset); }

TEST(SlicedRun, InterruptCountsWithHighLevelCallsMatchAFreeRun) {
  expect_sliced_run_matches(BootMode::kHighLevelSkip);
}

}  // namespace
}  // namespace gbavantro::testing
