// Idle-loop elision at back-edges, driven directly: the clock, the budget and the disturbance
// counter are set up as a polling loop would leave them.
#include <gtest/gtest.h>

#include "runtime/machine/idle_elision.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kHead = 0x08000400;

class IdleElisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cpu = ArmCpuState{};
    g_cpu.cpsr = ARM_MODE_SYSTEM;
    g_runtime_cycles = 5000;
    machine::g_pending_cycles = 0;
    idle_elision_set_enabled(true);
    idle_elision_forget_sites();
  }
  void TearDown() override { idle_elision_forget_sites(); }

  // One iteration of a loop with the given period, reaching the back-edge with `budget` left.
  void visit(std::uint64_t period, std::int64_t budget) {
    g_runtime_cycles += period;
    machine::g_pending_cycles += period;
    machine::g_event_budget = budget;
    runtime_idle_backedge(kHead);
  }
};

TEST_F(IdleElisionTest, ThirdUndisturbedVisitSkipsWholeIterationsUpToTheEvent) {
  const IdleElisionStats before = idle_elision_stats();
  visit(12, 1024);
  visit(12, 1012);
  EXPECT_EQ(idle_elision_stats().skip_ops, before.skip_ops);
  const std::uint64_t clock = g_runtime_cycles;
  visit(12, 1000);
  const IdleElisionStats after = idle_elision_stats();
  EXPECT_EQ(after.skip_ops - before.skip_ops, 1u);
  EXPECT_EQ(after.skipped_iters - before.skipped_iters, 83u);
  EXPECT_EQ(after.skipped_cycles - before.skipped_cycles, 996u);
  EXPECT_EQ(g_runtime_cycles, clock + 12 + 996);
  EXPECT_EQ(machine::g_event_budget, 4);
}

TEST_F(IdleElisionTest, NothingIsSkippedWhenTheLoopIsNotProvablyIdle) {
  struct Case {
    const char* what;
    void (*between_visits)();
    std::int64_t budget;
  };
  const Case cases[] = {
      {"a write", [] { ++g_idle_disturb_epoch; }, 1000},
      {"a register change", [] { ++g_cpu.R[4]; }, 1000},
      {"period not below the budget", [] {}, 12},
      {"elision off", [] { idle_elision_set_enabled(false); }, 1000},
  };
  for (const Case& c : cases) {
    idle_elision_forget_sites();
    idle_elision_set_enabled(true);
    const std::uint64_t skips = idle_elision_stats().skip_ops;
    visit(12, c.budget + 24);
    c.between_visits();
    visit(12, c.budget + 12);
    c.between_visits();
    visit(12, c.budget);
    EXPECT_EQ(idle_elision_stats().skip_ops, skips) << c.what;
  }
}

TEST_F(IdleElisionTest, AVcountPollMayReadItsRegister) {
  const std::uint64_t progress = g_vcount_spin_progress;
  for (const std::int64_t budget : {1024, 1012, 1000}) {
    machine::g_last_mmio_read = {0x04000006, 2, kHead};
    ++g_idle_disturb_epoch;  // the poll's own read
    visit(12, budget);
  }
  EXPECT_EQ(g_vcount_spin_progress, progress + 1);

  for (const std::int64_t budget : {1024, 1012, 1000}) {  // another I/O register: no rule
    machine::g_last_mmio_read = {0x04000130, 2, kHead};
    ++g_idle_disturb_epoch;
    visit(12, budget);
  }
  EXPECT_EQ(g_vcount_spin_progress, progress + 1);
}

}  // namespace
}  // namespace gbavantro::testing
