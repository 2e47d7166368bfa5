// The interrupt-storm cartridge on its full family: translated, and with forced interpretation
// of the whole guest. Both must reach the results computed from the cartridge's algorithm.
#include <gtest/gtest.h>

#include "overlay/bridge/support/cart_runner.h"
#include "overlay/bridge/support/irq_storm_expected.h"
#include "support/scoped_env.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runtime/core/runtime_arm.h"

namespace {

using namespace bridge_test;
using gbavantro::testing::ScopedEnv;
namespace storm = bridge_test::irq_storm;

void run_and_check_results() {
  CartRunner runner(GBAVANTRO_CART_DIR "/bridge_irq_storm.gba", GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin");
  ASSERT_TRUE(runner.loaded());
  ASSERT_TRUE(runner.run_until_word(storm::kDoneWord, storm::kDoneMagic, storm::kMaxCycles));
  EXPECT_EQ(runner.read32(storm::kResults), storm::main_checksum());
  EXPECT_EQ(runner.read32(storm::kResults + 4), storm::kIrqTarget);
  EXPECT_EQ(runner.read32(storm::kResults + 8), storm::handler_checksum());
  EXPECT_GT(g_runtime_irq_entries, storm::kIrqTarget) << "timer and VBlank interrupts both came";
}

TEST(IrqStormTranslated, ReachesTheExpectedResults) {
  run_and_check_results();
  // No cartridge code misses; the BIOS's interrupt return, which every family leaves to the
  // miss path, does.
  bool irq_return_missed = false;
  for (const auto& m : gbavantro::self_heal_snapshot().misses) {
    EXPECT_LT(m.pc, storm::kCartBase) << std::hex << m.pc;
    irq_return_missed |= m.pc == storm::kBiosIrqReturn;
  }
  EXPECT_TRUE(irq_return_missed);
}

TEST(IrqStormForcedInterpretation, ReachesTheSameResults) {
  const ScopedEnv force("GBAVANTRO_FORCE_INTERP", "1");
  run_and_check_results();
}

}  // namespace
