// Dispatch over the hand-written family: entry hooks at function starts only, resume rows,
// table choice by address, the RAM hook window, the lookup cache, calls and returns through
// the call-return stack, misses, and a long cross-function loop on a small host stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <vector>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"
#include "runtime/core/test_family.h"

namespace {

using family::log;
using ::testing::ElementsAre;

// Drives dispatch over the small functions of the test family and reads back what ran: family::log
// holds the steps, and g_entries the function starts seen by the entry hook. The fixture empties
// both, along with the CPU state, the call-return stack and the trace ring, before each case, and
// removes the hooks afterwards. Outside a resumable context a miss ends the process, so those
// cases use EXPECT_DEATH, which runs the statement in a child and leaves this process's state
// alone.
std::vector<uint32_t> g_entries;
void record_entry(uint32_t entry) { g_entries.push_back(entry); }

class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&g_cpu, 0, sizeof g_cpu);
    // Plain dispatch takes the instruction set from the T bit, and the leaf has only a Thumb row.
    // Cases that need ARM rows overwrite CPSR.
    g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_T_BIT;
    family::reset();
    g_entries.clear();
    g_runtime_fn_entry_hook = record_entry;
    // With an empty stack, a BX LR can match only a return pushed during the case.
    runtime_call_stack_restore(nullptr, 0);
    runtime_trace_reset();  // an empty ring: the traced cases read back their own events only
    g_runtime_trace_enabled = 0;
  }
  // The hooks a case installs stay behind if one of its assertions returns early.
  void TearDown() override {
    g_runtime_fn_entry_hook = nullptr;
    g_runtime_ram_dispatch_hook = nullptr;
    g_runtime_force_interp_hook = nullptr;
    g_runtime_trace_enabled = 0;
  }
};

TEST_F(Dispatch, FunctionStartRunsTheEntryHookAndCallsReturnThroughTheStack) {
  runtime_dispatch(family::kCaller);
  // Caller step, BL into the leaf (a real host call), leaf's three steps, BX LR matching the
  // pending return, then the caller continues in line and falls through to the spin.
  EXPECT_EQ(log(), (std::vector<uint32_t>{0x08000200u, 0x08000100u, 0x08000102u, 0x08000104u, 0x08000204u}));
  // The leaf is reached by a host call and not through dispatch, yet its start is still reported,
  // between the caller and the spin.
  EXPECT_THAT(g_entries, ElementsAre(family::kCaller, family::kLeaf, family::kSpin));
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
  EXPECT_EQ(g_cpu.R[15], family::kSpin);
  EXPECT_EQ(g_runtime_resume_pc, 0u);
}

TEST_F(Dispatch, ResumeRowEntersMidFunctionWithoutTheEntryHook) {
  // The leaf ends in BX LR and no return is pending, so LR has to name a real target. Bit 0 keeps
  // the guest in Thumb there.
  g_cpu.R[14] = family::kSpin | 1u;
  runtime_dispatch(family::kLeafThird);
  EXPECT_THAT(log(), ElementsAre(family::kLeafThird));
  EXPECT_THAT(g_entries, ElementsAre(family::kSpin)) << "only the spin started from the top";
  EXPECT_EQ(g_runtime_resume_pc, 0u) << "the function consumed the resume point";
}

TEST_F(Dispatch, ReturnThatMatchesNothingDispatchesItsTarget) {
  runtime_call_push_return(0x08000500u);  // an unrelated pending caller
  g_cpu.R[14] = family::kSpin | 1u;
  runtime_dispatch(family::kLeaf);
  EXPECT_THAT(log(), ElementsAre(0x08000100u, 0x08000102u, 0x08000104u));
  EXPECT_EQ(g_cpu.R[15], family::kSpin) << "the BX LR went on to its target through dispatch";
  EXPECT_EQ(runtime_call_stack_depth(), 1u) << "an unmatched return leaves the stack alone";
}

TEST_F(Dispatch, ExchangeSetsTheInstructionSetFromBitZero) {
  // Starts in ARM state so that the T bit seen below can only come from the exchange.
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[14] = family::kSpin | 1u;
  runtime_dispatch_with_exchange(family::kLeafThird | 1u);
  EXPECT_TRUE(g_cpu.cpsr & CPSR_T_BIT);
  EXPECT_THAT(log(), ElementsAre(family::kLeafThird));

  family::reset();
  // R0 is the loop's count. With 1 it ends on the first pass, and R15 shows where it stopped.
  g_cpu.R[0] = 1;
  runtime_dispatch_with_exchange(family::kLoopA);
  EXPECT_FALSE(g_cpu.cpsr & CPSR_T_BIT);
  EXPECT_EQ(g_cpu.R[15], 0x08001004u) << "entered the ARM loop function";
}

TEST_F(Dispatch, PlainDispatchIgnoresBitZeroAndKeepsTheInstructionSet) {
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[0] = 1;
  // Bit 0 is set on an address that has only an ARM row. Were it taken as a request for Thumb, the
  // lookup would miss.
  runtime_dispatch(family::kLoopA | 1u);
  EXPECT_FALSE(g_cpu.cpsr & CPSR_T_BIT);
  EXPECT_EQ(g_cpu.R[15], 0x08001004u);
}

TEST_F(Dispatch, StaticEntriesByAddressAndInstructionSet) {
  struct Case { uint32_t pc; int thumb; bool found; const char* why; };
  const Case cases[] = {
      {family::kLeaf, 1, true, "function start"},
      {family::kLeafThird, 1, true, "resume rows count"},
      {family::kLeafThird | 1u, 1, true, "bit 0 is cleared"},
      {family::kLeaf, 0, false, "only a Thumb row there"},
      {family::kLoopA, 0, true, "ARM row"},
      {family::kLoopA, 7, false, "any non-zero thumb means Thumb"},
      {0x00003FFFu, 0, false, "0x3FFE: BIOS table, which has no row there"},
      {family::kBiosLast, 0, true, "last BIOS word searches the BIOS table"},
      {family::kBiosSwi, 0, true, "BIOS SWI vector"},
      {family::kLowCart, 0, true, "0x4000 searches the cartridge table"},
      {0x08000300u, 1, false, "no translation"},
  };
  for (const Case& c : cases) EXPECT_EQ(runtime_has_static_entry(c.pc, c.thumb), c.found) << c.why;
}

TEST_F(Dispatch, BiosAndCartridgeTablesSplitAt0x4000) {
  // The T bit is left out because these three rows are ARM.
  g_cpu.cpsr = ARM_MODE_SUPERVISOR;
  runtime_dispatch(family::kBiosSwi);
  runtime_dispatch(family::kBiosLast);
  runtime_dispatch(family::kLowCart);
  EXPECT_THAT(log(), ElementsAre(family::kBiosSwi, family::kBiosLast, family::kLowCart));
}

TEST_F(Dispatch, CollidingCacheSlotsNeverChangeAResult) {
  g_cpu.R[14] = family::kSpin | 1u;
  // The twin, the missing address and the leaf compete for one cache slot. The second round starts
  // with the slot in the state the first left behind, so lookups meet both a fresh and a used
  // slot.
  for (int round = 0; round < 2; ++round) {
    runtime_dispatch(family::kSlotTwin);
    // The twin was just looked up in this slot, so a cache that compared the slot alone would
    // wrongly report a hit.
    EXPECT_FALSE(runtime_has_static_entry(family::kSlotMiss, 1)) << "a miss in the same slot";
    runtime_dispatch(family::kLeaf);
    EXPECT_TRUE(runtime_has_static_entry(family::kSlotTwin, 1));
    EXPECT_FALSE(runtime_has_static_entry(family::kSlotMiss, 1));
    EXPECT_TRUE(runtime_has_static_entry(family::kLeaf, 1));
  }
  // The spin the leaf returns to logs no step, so a round leaves four entries.
  const std::vector<uint32_t> one_round = {family::kSlotTwin, 0x08000100u, 0x08000102u, 0x08000104u};
  std::vector<uint32_t> expected = one_round;
  expected.insert(expected.end(), one_round.begin(), one_round.end());
  EXPECT_EQ(log(), expected);
}

std::vector<uint32_t> g_ram_hook_calls;
// Returning 1 claims the address, so dispatch does not go on to the table, where a RAM address has
// no row.
int claim_ram(uint32_t pc, int) { g_ram_hook_calls.push_back(pc); return 1; }

TEST_F(Dispatch, RamHookCoversExactlyWorkRam) {
  g_ram_hook_calls.clear();
  g_runtime_ram_dispatch_hook = claim_ram;
  runtime_dispatch(0x02000000u);
  // The last byte of the window. Dispatch clears bit 0 first, so the hook receives 0x03FFFFFE.
  runtime_dispatch(0x03FFFFFFu);
  g_runtime_ram_dispatch_hook = nullptr;
  EXPECT_THAT(g_ram_hook_calls, ElementsAre(0x02000000u, 0x03FFFFFEu));
}

TEST_F(Dispatch, OutsideTheRamWindowTheHookIsNotAsked) {
  g_ram_hook_calls.clear();
  g_runtime_ram_dispatch_hook = claim_ram;
  // One byte past the window. Had the hook been asked, it would have claimed the address and the
  // process would not have died.
  EXPECT_DEATH(runtime_dispatch(0x04000000u), "dispatch miss at pc=0x04000000");
  g_runtime_ram_dispatch_hook = nullptr;
}

TEST_F(Dispatch, UnknownAddressReachesTheMissStandIn) {
  // With tracing on, the miss also prints the recent events. The ring was emptied in SetUp, so
  // exactly one is expected: the failing dispatch.
  g_runtime_trace_enabled = 1;
  EXPECT_DEATH(runtime_dispatch(0x08000301u),
               "runtime_arm: dispatch miss at pc=0x08000300 \\(Thumb\\)[^\n]*\n"
               "runtime_trace: last 1 event\\(s\\)\n  #1 dispatch");
  g_cpu.cpsr &= ~CPSR_T_BIT;
  EXPECT_DEATH(runtime_dispatch(family::kLeaf), "dispatch miss at pc=0x08000100 \\(ARM\\)")
      << "a Thumb-only address misses in ARM state";
}

int claim_everything(uint32_t, int) { return 1; }

TEST_F(Dispatch, ForcedInterpretationGoesToTheBridge) {
  g_runtime_force_interp_hook = claim_everything;
  // The leaf has a translation, which shows that the hook is asked before the table is used.
  EXPECT_DEATH(runtime_dispatch(family::kLeaf), "interpreter requested at pc=0x08000100");
  g_runtime_force_interp_hook = nullptr;
}

TEST_F(Dispatch, TracedDispatchAndExchangeRecordTheirEvents) {
  g_runtime_trace_enabled = 1;
  g_cpu.R[0] = 1;
  runtime_dispatch_with_exchange(family::kLoopA);
  // The buffer has room for more than the two expected events, so an extra one would change the
  // returned count. Events come back oldest first: the exchange, then the dispatch it leads to.
  RuntimeTraceEntry events[4];
  ASSERT_EQ(runtime_trace_copy_recent(events, 4), 2u);
  EXPECT_EQ(events[0].kind, uint32_t{RUNTIME_TRACE_EXCHANGE});
  EXPECT_EQ(events[1].kind, uint32_t{RUNTIME_TRACE_DISPATCH});
  EXPECT_EQ(events[1].pc, family::kLoopA);
  g_runtime_trace_enabled = 0;
}

// Run on a thread whose stack holds only a few thousand frames: a million guest branches
// between two functions only fit when every dispatch is a tail call.
void* run_long_loop(void*) {
  g_cpu.R[0] = 1000000;
  runtime_dispatch(family::kLoopA);
  return nullptr;
}

TEST_F(Dispatch, LongCrossFunctionLoopRunsOnASmallStack) {
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  // Left in place, record_entry would add to g_entries at each function start during the long run.
  g_runtime_fn_entry_hook = nullptr;
  // 256 KiB shared by a million branches is about a quarter of a byte each, so even the smallest
  // frame kept per branch would overflow the stack.
  constexpr size_t kSmallStack = 256 * 1024;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kSmallStack);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run_long_loop, nullptr), 0);
  // The loop works on the global g_cpu, so the thread must have finished before the results are
  // read.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(g_cpu.R[0], 0u);
  // A count of 1,000,000 gives 999,999 rounds of 3 ticks, 2,999,997 in all.
  EXPECT_EQ(g_family_ticks, 3u * (1000000 - 1));
}

}  // namespace
