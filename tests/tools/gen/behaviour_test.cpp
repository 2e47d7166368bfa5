// Run-time behaviour of a translated family: entry from the top with the entry hook, resume in
// the middle without it, direct calls between known entries, and returns through the host
// stack that match the pending call or unwind when the guest returns elsewhere.
#include <gtest/gtest.h>

#include <vector>

#include "machine_stand_in.h"
#include "runtime/core/runtime_arm.h"

namespace {

constexpr std::uint32_t kStartVector = 0x08000000;
constexpr std::uint32_t kEntry = 0x080000C0;
constexpr std::uint32_t kSystemMode = 0x1F;
constexpr std::uint32_t kStack = 0x03007F00;

// Emptied by boot, so each test sees only the entries of its own run, in order.
std::vector<std::uint32_t> g_entries;
void record_entry(std::uint32_t entry) { g_entries.push_back(entry); }

// Puts the registers, entry log and hook into a known state. Registers not set here are zero,
// which lets the tests read a zero as "that instruction did not run". R5 steers the guest: 0 for
// the normal return, 1 for a callee that returns elsewhere.
void boot(std::uint32_t bad_callee) {
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = kSystemMode;
  g_cpu.R[5] = bad_callee;
  g_cpu.R[13] = kStack;
  g_entries.clear();
  g_runtime_fn_entry_hook = record_entry;
}

// Finds only ARM-state entries, and gives null when the address has none.
TranslatedFn function_at(std::uint32_t addr) {
  for (std::uint32_t i = 0; i < kDispatchTableLen; ++i) {
    if (kDispatchTable[i].addr == addr && kDispatchTable[i].thumb == 0) return kDispatchTable[i].fn;
  }
  return nullptr;
}

TEST(TranslatedBehaviour, StartVectorCallsTheEntryAndAThumbCallReturnsInLine) {
  boot(0);
  runtime_dispatch(kStartVector);
  ASSERT_GE(g_entries.size(), 2u);
  EXPECT_EQ(g_entries[0], kStartVector);
  EXPECT_EQ(g_entries[1], kEntry) << "the start vector calls the entry directly";
  EXPECT_EQ(g_cpu.R[6], 1u);
  EXPECT_EQ(g_cpu.R[1], 2u);
  EXPECT_EQ(g_cpu.R[2], 3u);
  EXPECT_EQ(g_cpu.R[3], 7u) << "the POP/BX return came back to the caller";
  EXPECT_EQ(g_stand_in_last_swi, 1u);
  EXPECT_NE(g_cpu.cpsr & CPSR_T_BIT, 0u);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
}

TEST(TranslatedBehaviour, ResumingInTheMiddleSkipsEarlierInstructionsAndTheHook) {
  boot(0);
  // One ARM instruction past the entry, so the one that sets R6 to 1 is left out while the later
  // results still appear.
  runtime_dispatch(kEntry + 4);
  EXPECT_EQ(g_cpu.R[6], 0u) << "the first instruction did not run";
  EXPECT_EQ(g_cpu.R[1], 2u);
  ASSERT_FALSE(g_entries.empty());
  EXPECT_NE(g_entries[0], kEntry) << "no entry hook on a resumed entry";
  EXPECT_EQ(g_cpu.R[3], 7u);
}

TEST(TranslatedBehaviour, AResumeValueThatIsNoResumePointStartsFromTheTop) {
  boot(0);
  const TranslatedFn entry = function_at(kEntry);
  ASSERT_NE(entry, nullptr);
  // Planted by hand and followed by a direct call, so the function itself has to reject the
  // unknown address. It must also clear the value, or a later call could take it for its own
  // resume point.
  g_runtime_resume_pc = 0x12345678;
  entry();
  EXPECT_EQ(g_runtime_resume_pc, 0u);
  ASSERT_FALSE(g_entries.empty());
  EXPECT_EQ(g_entries[0], kEntry);
  EXPECT_EQ(g_cpu.R[6], 1u);
}

TEST(TranslatedBehaviour, AReturnElsewhereUnwindsAndCancelsTheCall) {
  boot(1);
  runtime_dispatch(kStartVector);
  // R3 would be 7 had the caller gone on, as in the normal run above.
  EXPECT_EQ(g_cpu.R[3], 0u) << "the caller did not continue after its call";
  EXPECT_EQ(g_stand_in_last_swi, 2u);
  EXPECT_EQ(runtime_call_stack_depth(), 0u) << "the pending return was cancelled";
}

}  // namespace
