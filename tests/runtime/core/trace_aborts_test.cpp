// Abort switches: each case arms its switches inside the dying child (settings are read once,
// at first need), sends events that must pass, then the one that must stop the run. The child
// is a fresh process (the "threadsafe" style runs the executable again), so a switch read by
// an earlier case of the same executable is never the one it sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"
#include "support/fresh_process.h"

namespace {

using gbavantro::testing::in_fresh_process;

// Checks that each abort switch of the runtime trace stops the run at the armed event and not
// before. A parameterized case carries environment settings, a list of events and the expected
// stderr text; the death test's child arms the settings, then replays the events. The expected
// dump count or the reported values show which event ended the run. A second fixture covers values
// that must leave the run going, plus a countdown that is not a number.
struct AbortCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> env;
  std::function<void()> events;  // the last one must abort
  // GoogleTest searches for this pattern anywhere in stderr, so a case may give just a part of the
  // report. Plus signs and parentheses meant literally need a double backslash.
  const char* message;           // regular expression over stderr
};

// The variables must be in place before the reset and the first event, because a setting that was
// already read would not notice a later setenv.
void arm(const AbortCase& c) {
  for (const auto& [name, value] : c.env) setenv(name, value, 1);
  runtime_trace_reset();
}

// The fixed pc lies 4 bytes into the function in kFunctions, which is why the symbolized report
// expects +0x4.
void mem_write(uint32_t addr, uint32_t value) {
  runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, 0x08000104u, addr, value, 4);
}
// Only the pc varies; the target is always 0x08000000, the value the branch messages expect.
void branch(uint32_t pc) { runtime_trace_event(RUNTIME_TRACE_BRANCH, pc, 0x08000000u, 0, 0); }

class TraceAbort : public ::testing::TestWithParam<AbortCase> {
 protected:
  // GoogleTest puts its flags back after each test, so the style has to be chosen again in every
  // SetUp.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(TraceAbort, StopsAtTheArmedEventOnly) {
  const AbortCase& c = GetParam();
  // The block runs in the child alone, so its environment changes, symbols and counters never
  // reach the parent or the next case.
  EXPECT_DEATH(
      {
        arm(c);
        c.events();
      },
      c.message);
}

const GbaSymbolEntry kFunctions[] = {{0x08000100u, 0, "gf_tfunc_08000100"}};
// The area covers 0x03007FF8 to 0x03007FFF, so the watched address 0x03007FFC is reported as
// offset 4.
const GbaSymbolEntry kData[] = {{0x03007FF8u, 8, "irq_vector_area"}};

INSTANTIATE_TEST_SUITE_P(
    Switches, TraceAbort,
    ::testing::Values(
        AbortCase{"BiosWrite", {{"GBAVANTRO_ABORT_ON_BIOS_WRITE", "1"}},
                  [] {
                    // 0x4000 is the first address above the 16 KiB BIOS region and 0x3FFF its last
                    // byte. The dump count of 2 shows that the passing write was recorded too.
                    mem_write(0x4000u, 1);
                    mem_write(0x3FFFu, 0xAB);
                  },
                  "runtime_trace: generated BIOS-region write pc=0x08000104 addr=0x00003FFF value=0x000000AB "
                  "width=4\nruntime_trace: last 2 event"},
        AbortCase{"WatchedWriteFromAVBlankOn",
                  {{"GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR", "0x03007FFC"},
                   {"GBAVANTRO_ABORT_ON_MEM_WRITE_MIN_FRAME", "100"}},
                  [] {
                    gba_symbol_register_cart(kFunctions, 1);
                    gba_data_symbol_register_cart(kData, 1);
                    // At 99 VBlanks the minimum of 100 is not reached, so even the watched address
                    // passes. The count of 3 in the message proves that neither earlier write
                    // stopped the run.
                    g_runtime_vblank_starts = 99;
                    mem_write(0x03007FFCu, 1);
                    mem_write(0x03007FF8u, 1);
                    g_runtime_vblank_starts = 100;
                    mem_write(0x03007FFCu, 0x03002490u);
                  },
                  "runtime_trace: mem-write-addr abort pc=0x08000104 <gf_tfunc_08000100\\+0x4> addr=0x03007FFC "
                  "<irq_vector_area\\+0x4> value=0x03002490 width=4 \\(vblanks=100\\)\n"
                  "runtime_trace: last 3 event"},
        AbortCase{"WatchedWriteOfOneValue",
                  {{"GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR", "0x100"}, {"GBAVANTRO_ABORT_ON_MEM_WRITE_VALUE", "010"}},
                  [] {
                    // Read as decimal, the setting 010 would already match this write; the run
                    // must go on to the value 8.
                    mem_write(0x100u, 10);
                    mem_write(0x100u, 8);  // octal 010
                  },
                  "mem-write-addr abort pc=0x08000104 addr=0x00000100 value=0x00000008"},
        AbortCase{"DumpDepthZeroMeans160",
                  {{"GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR", "256"}, {"GBAVANTRO_TRACE_DUMP_DEPTH", "0"}},
                  [] {
                    // 200 branches and one write are more than the dump may show, so the reported
                    // 160 comes from the depth and not from a lack of events. The watched address
                    // 256 is 0x100 in decimal.
                    for (int i = 0; i < 200; ++i) branch(0x08000000u);
                    mem_write(0x100u, 1);
                  },
                  "runtime_trace: last 160 event"},
        AbortCase{"DumpDepthSetsTheDump",
                  {{"GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR", "256"}, {"GBAVANTRO_TRACE_DUMP_DEPTH", "0x5"}},
                  [] {
                    for (int i = 0; i < 200; ++i) branch(0x08000000u);
                    mem_write(0x100u, 1);
                  },
                  "runtime_trace: last 5 event"},
        AbortCase{"HighRead", {{"GBAVANTRO_ABORT_ON_MEM_READ_HIGH", "1"}},
                  [] {
                    // The last address below 0x0E000000 must pass, which pins the lower edge of
                    // the high range.
                    runtime_trace_event(RUNTIME_TRACE_MEM_READ, 0x08000000u, 0x0DFFFFFFu, 0, 1);
                    runtime_trace_event(RUNTIME_TRACE_MEM_READ, 0x08000000u, 0x0E000000u, 0xFF, 1);
                  },
                  "runtime_trace: high mem-read abort pc=0x08000000 addr=0x0E000000 value=0x000000FF width=1\n"
                  "runtime_trace: last 2 event"},
        AbortCase{"FirstBranchWithCountdownZero", {{"GBAVANTRO_ABORT_AFTER_BRANCHES", "0"}},
                  [] { branch(1); }, "runtime_trace: branch abort at pc=0x00000001 target=0x08000000\n"},
        AbortCase{"ThirdBranchWithCountdownTwo", {{"GBAVANTRO_ABORT_AFTER_BRANCHES", "2"}},
                  [] {
                    // A countdown of 2 lets pcs 1 and 2 through and stops at 3. The loop goes on
                    // to 5 so that a late stop would show another pc.
                    for (uint32_t pc = 1; pc <= 5; ++pc) branch(pc);
                  },
                  "branch abort at pc=0x00000003 .*\nruntime_trace: last 3 event"},
        AbortCase{"BranchAtAWatchedPc", {{"GBAVANTRO_ABORT_ON_BRANCH_PC", "0x08000010"}},
                  [] {
                    // A branch two bytes past the watched pc must pass: the match is on the exact
                    // address.
                    branch(0x08000012u);
                    branch(0x08000010u);
                  },
                  "runtime_trace: branch-pc abort at pc=0x08000010 target=0x08000000\n"
                  "runtime_trace: last 2 event"}),
    [](const ::testing::TestParamInfo<AbortCase>& case_info) { return std::string(case_info.param.name); });

class TraceAbortSwitches : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The text holds no number and acts like a countdown of 0, so the very first branch stops the run.
TEST_F(TraceAbortSwitches, NonNumericCountdownAbortsAtTheFirstBranch) {
  EXPECT_DEATH(
      {
        setenv("GBAVANTRO_ABORT_AFTER_BRANCHES", "soon", 1);
        runtime_trace_reset();
        branch(7);
      },
      "branch abort at pc=0x00000007");
}

// The on/off switches abort only when set to an on value: empty or "0" leaves the run alone.
TEST_F(TraceAbortSwitches, OffValuesOfTheOnOffSwitchesNeverAbort) {
  in_fresh_process([] {
    setenv("GBAVANTRO_ABORT_ON_BIOS_WRITE", "0", 1);
    setenv("GBAVANTRO_ABORT_ON_MEM_READ_HIGH", "", 1);
    runtime_trace_reset();
    // Both events abort when their switches are set to 1, as the BiosWrite and HighRead cases
    // show, so only the off values keep this run alive.
    mem_write(0x3FFFu, 0xAB);
    runtime_trace_event(RUNTIME_TRACE_MEM_READ, 0x08000000u, 0x0E000000u, 0xFF, 1);
  });
}

TEST_F(TraceAbortSwitches, NegativeCountdownNeverAborts) {
  in_fresh_process([] {
    setenv("GBAVANTRO_ABORT_AFTER_BRANCHES", "-1", 1);
    runtime_trace_reset();
    for (uint32_t pc = 0; pc < 10; ++pc) branch(pc);
    // The buffer has room for 16 entries, so a result of 10 means that all ten branches were
    // recorded, with none left over from before the reset.
    RuntimeTraceEntry e[16];
    EXPECT_EQ(runtime_trace_copy_recent(e, 16), 10u);
  });
}

}  // namespace
