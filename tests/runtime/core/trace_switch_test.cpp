// Started with GBAVANTRO_ABORT_ON_BRANCH_PC set to an empty value and GBAVANTRO_RUNTIME_TRACE=0
// (see CMakeLists.txt): the armed switch turns recording on from the start.
#include <gtest/gtest.h>

#include "runtime/core/runtime_arm.h"

TEST(TraceSwitchAtStart, AnArmedAbortSwitchRecordsFromProgramStart) {
  EXPECT_EQ(g_runtime_trace_enabled, 1);
  EXPECT_EQ(g_runtime_insn_trace, 0) << "footprints are switched only by a reset";
  EXPECT_EQ(runtime_trace_event(RUNTIME_TRACE_SWI, 0x08000000u, 0x0B, 0, 0), 1);
}
