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
  // Nothing misses, the BIOS's interrupt return included: every interrupt returns through
  // translated code.
  for (const auto& m : gbavantro::self_heal_snapshot().misses) ADD_FAILURE() << "missed 0x" << std::hex << m.pc;
  EXPECT_GT(g_runtime_irq_entries, 0u);
}

TEST(IrqStormForcedInterpretation, ReachesTheSameResults) {
  const ScopedEnv force("GBAVANTRO_FORCE_INTERP", "1");
  run_and_check_results();
}

}  // namespace
