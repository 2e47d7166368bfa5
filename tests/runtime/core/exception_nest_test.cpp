// The runaway-exception guard's measure: an entry counts until its handler leaves, whichever way
// it leaves, and a handler that keeps raising its own exception is never seen to leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "runtime/core/exception_nest.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {
namespace {

constexpr std::uint32_t kSvc = ARM_MODE_SUPERVISOR;
constexpr std::uint32_t kUnd = ARM_MODE_UNDEFINED;
constexpr std::uint32_t kIrq = ARM_MODE_IRQ;
constexpr std::uint32_t kSys = ARM_MODE_SYSTEM;

class ExceptionNest : public ::testing::Test {
 protected:
  void SetUp() override { runtime_exception_nest_clear(); }
};

// One SWI handler taken from System mode outside any interrupt, then something happens; is it
// still counted?
struct AfterEntry {
  const char* what;
  std::function<void()> happens;
  bool still_counted;
};

const AfterEntry kAfterEntry[] = {
    {"its exception return", [] { exception_nest_leave(kSvc); }, false},
    {"an interrupt handler's return", [] { exception_nest_leave(kIrq); }, true},
    {"the next exception from System mode (a soft reset, a boot, an MSR back)",
     [] { EXPECT_TRUE(exception_nest_settle(kSys, 0)); }, false},
    {"the next exception from its own mode (it raised one itself)",
     [] { EXPECT_FALSE(exception_nest_settle(kSvc, 0)); }, true},
    {"the next exception inside an interrupt handler that interrupted it",
     [] { EXPECT_FALSE(exception_nest_settle(kIrq, 1)); }, true},
    {"a state load, a reset or the start of a run", [] { runtime_exception_nest_clear(); }, false},
    {"a reset through runtime_init", [] { runtime_init(nullptr); }, false},
};

TEST_F(ExceptionNest, AnEntryCountsUntilItsHandlerLeaves) {
  for (const AfterEntry& row : kAfterEntry) {
    SCOPED_TRACE(row.what);
    runtime_exception_nest_clear();
    exception_nest_push(kSvc, 0);
    ASSERT_EQ(g_exception_nest_depth, 1u);
    row.happens();
    EXPECT_EQ(g_exception_nest_depth, row.still_counted ? 1u : 0u);
  }
}

// Raised inside an interrupt handler: that handler's end is the end of this one too.
TEST_F(ExceptionNest, AnEntryRaisedInAnInterruptHandlerEndsWithIt) {
  exception_nest_push(kSvc, 0);  // VBlankIntrWait, say, interrupted while it waits
  exception_nest_push(kSvc, 1);  // an SWI of the interrupt handler, left some other way
  EXPECT_FALSE(exception_nest_settle(kIrq, 2)) << "a nested interrupt says nothing about either";
  EXPECT_EQ(g_exception_nest_depth, 2u);
  EXPECT_TRUE(exception_nest_settle(kSvc, 0)) << "back in the outer handler, after the interrupt";
  EXPECT_EQ(g_exception_nest_depth, 1u);
}

TEST_F(ExceptionNest, AHandlerRaisingItsOwnExceptionKeepsCounting) {
  for (std::uint32_t mode : {kSvc, kUnd}) {
    SCOPED_TRACE(mode);
    runtime_exception_nest_clear();
    exception_nest_push(mode, 0);
    for (std::uint32_t i = 1; i < kExceptionNestCapacity; ++i) {
      ASSERT_FALSE(exception_nest_settle(mode, 0));
      exception_nest_push(mode, 0);
    }
    EXPECT_EQ(g_exception_nest_depth, kExceptionNestCapacity);
  }
}

TEST_F(ExceptionNest, SoftResetsOneAfterAnotherCountOne) {
  for (int reset = 0; reset < 5000; ++reset) {
    exception_nest_settle(kSys, 0);
    exception_nest_push(kSvc, 0);
  }
  EXPECT_EQ(g_exception_nest_depth, 1u);
}

// A nested handler's host frames returning take its entry off, with whatever was counted above
// it; an entry that is no longer its own stays.
TEST_F(ExceptionNest, ReleaseTakesOffOnlyItsOwnEntry) {
  const ExceptionNestToken outer = exception_nest_push(kSvc, 0);
  const ExceptionNestToken inner = exception_nest_push(kUnd, 0);
  exception_nest_push(kUnd, 0);
  exception_nest_release(inner);
  EXPECT_EQ(g_exception_nest_depth, 1u);
  exception_nest_release(inner);
  EXPECT_EQ(g_exception_nest_depth, 1u) << "released once";
  exception_nest_release(outer);
  EXPECT_EQ(g_exception_nest_depth, 0u);

  const ExceptionNestToken before_load = exception_nest_push(kSvc, 0);
  runtime_exception_nest_clear();
  exception_nest_push(kSvc, 0);  // the loaded guest's own handler, in the same slot
  exception_nest_release(before_load);
  EXPECT_EQ(g_exception_nest_depth, 1u);

  runtime_exception_nest_clear();
  const ExceptionNestToken left = exception_nest_push(kSvc, 0);
  exception_nest_settle(kSys, 0);
  exception_nest_push(kSvc, 0);  // taken after the first handler left by a reset
  exception_nest_release(left);
  EXPECT_EQ(g_exception_nest_depth, 1u);
}

}  // namespace
}  // namespace gbavantro
