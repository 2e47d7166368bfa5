// Mod function-entry hooks: registration rules, enabling by name, and the entry check that
// undoes a declining hook's changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/mod_function_hooks.h"
#include "runtime/core/runtime_arm.h"

namespace {

// Drives the mod hook registry through registration, enabling by name and the entry check, using
// two callbacks with opposite answers. One spoils the CPU state and declines, the other records
// the state it was given and accepts. Both append to g_calls, so the log shows which hooks ran, in
// what order, and what the second one saw. The registry outlives a single case, which is why the
// fixture empties it together with the log on both sides of each case.
std::vector<std::string> g_calls;

// Returning 0 declines the entry. It spoils a banked FIQ register as well as R0, so an undo that
// restored just the sixteen visible registers would be caught.
int decline_and_scribble(uint32_t, int, void* cpu) {
  g_calls.push_back("scribble");
  auto* state = static_cast<ArmCpuState*>(cpu);
  state->R[0] = 0xBADu;
  state->fiq_r8_r12[4] = 0xBADu;
  return 0;
}
// Returning 1 claims the entry. R0 is logged before it is overwritten, which reveals whether an
// earlier hook's changes were already undone.
int handle(uint32_t address, int thumb, void* cpu) {
  auto* state = static_cast<ArmCpuState*>(cpu);
  g_calls.push_back("handle saw r0=" + std::to_string(state->R[0]) + " thumb=" + std::to_string(thumb) +
                    " at " + std::to_string(address));
  state->R[0] = 42;
  return 1;
}

// Every case starts from an empty registry, whatever the cases before it registered.
class ModFunctionHooks : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    gbavantro::clear_mod_function_hooks_for_tests();
    g_calls.clear();
  }
};

TEST_F(ModFunctionHooks, RegistrationRules) {
  struct Case { const char* name; uint32_t address; uint32_t thumb; GbaModFunctionEntryCallback cb; int result; };
  // Order matters in the last two rows: the first adds the record, the second repeats it. Together
  // the table must leave exactly one record, because the fill below counts on it.
  const Case cases[] = {
      {nullptr, 0x08000100u, 1, handle, 0},
      {"", 0x08000100u, 1, handle, 0},
      {"x", 0x08000100u, 1, nullptr, 0},
      {"x", 0x08000100u, 2, handle, 0},
      {"x", 0x08000101u, 1, handle, 0},  // Thumb at an odd address
      {"x", 0x08000102u, 0, handle, 0},  // ARM with bit 1 set
      {"x", 0x08000102u, 1, handle, 1},
      {"x", 0x08000102u, 1, handle, 1},  // exact duplicate: accepted, not added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gba_mod_register_function_entry_plugin(c.name, c.address, c.thumb, c.cb), c.result)
        << (c.name ? c.name : "(null)") << std::hex << " 0x" << c.address << " thumb " << c.thumb;
  }
  // 31 more distinct records fill the registry of 32; the next is refused.
  static std::string names[32];
  for (int i = 0; i < 31; ++i) {
    names[i] = "hook" + std::to_string(i);
    // Address, mode and callback are the same for all of these, so a different name is enough to
    // make a record distinct. If a refused row above had been stored, the last of these
    // registrations would fail: 1 + 31 = 32.
    ASSERT_EQ(gba_mod_register_function_entry_plugin(names[i].c_str(), 0x08000000u, 0, handle), 1) << i;
  }
  EXPECT_EQ(gba_mod_register_function_entry_plugin("one-too-many", 0x08000000u, 0, handle), 0);
  // A full registry still accepts a repeat, so the duplicate check has to come before the capacity
  // check.
  EXPECT_EQ(gba_mod_register_function_entry_plugin("x", 0x08000102u, 1, handle), 1) << "duplicates still accepted";
}

TEST_F(ModFunctionHooks, EntryOffersTheStateAndUndoesDeclines) {
  std::memset(&g_cpu, 0, sizeof g_cpu);
  g_cpu.R[0] = 7;
  EXPECT_EQ(gba_mod_function_entry(0x08000100u, 1, &g_cpu), 0) << "nothing registered";
  // Two records share the name and address and run in registration order. The third differs in
  // name and mode, and stays disabled throughout.
  ASSERT_EQ(gba_mod_register_function_entry_plugin("tweak", 0x08000100u, 1, decline_and_scribble), 1);
  ASSERT_EQ(gba_mod_register_function_entry_plugin("tweak", 0x08000100u, 1, handle), 1);
  ASSERT_EQ(gba_mod_register_function_entry_plugin("arm", 0x08000100u, 0, handle), 1);
  EXPECT_EQ(gba_mod_function_entry(0x08000100u, 1, &g_cpu), 0) << "registered hooks start disabled";
  EXPECT_TRUE(g_calls.empty());

  // One call enables both records of that name, yet returns 1, so the result is a success flag and
  // not a count.
  EXPECT_EQ(gba_mod_set_function_hook_enabled("tweak", 1), 1);
  EXPECT_EQ(gba_mod_function_hook_enabled("tweak"), 1);
  EXPECT_EQ(gba_mod_function_hook_enabled("arm"), 0);
  // The odd pc is reduced to 0x08000100, and the mode value 5 reaches the callback as 1.
  EXPECT_EQ(gba_mod_function_entry(0x08000101u, 5, &g_cpu), 1) << "bit 0 of a Thumb pc is ignored";
  // r0=7 rather than 0xBAD shows that the restore happens between the two hooks, not after the
  // last one. 134217984 is 0x08000100 in decimal.
  EXPECT_EQ((std::vector<std::string>{"scribble", "handle saw r0=7 thumb=1 at 134217984"}), g_calls);
  EXPECT_EQ(g_cpu.R[0], 42u) << "the handling hook's changes stay";
  EXPECT_EQ(g_cpu.fiq_r8_r12[4], 0u) << "the declining hook's changes were undone";
  // Two callbacks ran but one claimed the entry, so the declined call adds no hit.
  EXPECT_EQ(gba_mod_function_hook_hits(), 1u);

  EXPECT_EQ(gba_mod_function_entry(0x08000100u, 1, nullptr), 0);
  EXPECT_EQ(gba_mod_function_entry(0x08000104u, 1, &g_cpu), 0) << "other address";
  EXPECT_EQ(gba_mod_function_hook_hits(), 1u);
}

TEST_F(ModFunctionHooks, EnablingCountsEachRecordOnce) {
  ASSERT_EQ(gba_mod_register_function_entry_plugin("a", 0x08000200u, 1, handle), 1);
  ASSERT_EQ(gba_mod_register_function_entry_plugin("b", 0x08000300u, 1, handle), 1);
  EXPECT_EQ(gba_mod_set_function_hook_enabled("a", 1), 1);
  // Enabling a record that is already on still succeeds, but must not raise the active count a
  // second time.
  EXPECT_EQ(gba_mod_set_function_hook_enabled("a", 1), 1);
  EXPECT_EQ(gba_mod_set_function_hook_enabled("a", 0), 1);
  EXPECT_EQ(gba_mod_function_entry(0x08000200u, 1, &g_cpu), 0)
      << "enabling twice then disabling once leaves nothing active";
  EXPECT_EQ(gba_mod_set_function_hook_enabled("missing", 1), 0);
  EXPECT_EQ(gba_mod_set_function_hook_enabled(nullptr, 1), 0);
  EXPECT_EQ(gba_mod_function_hook_enabled(nullptr), 0);

  gba_mod_set_function_hook_enabled("a", 1);
  gba_mod_set_function_hook_enabled("b", 1);
  gba_mod_disable_all_function_hooks();
  EXPECT_EQ(gba_mod_function_hook_enabled("a"), 0);
  // Uses the address of "b", which was on until the call that disables everything.
  EXPECT_EQ(gba_mod_function_entry(0x08000300u, 1, &g_cpu), 0);
  gba_mod_set_function_hook_enabled("b", 1);
  EXPECT_EQ(gba_mod_function_entry(0x08000300u, 1, &g_cpu), 1) << "the active count restarts from zero";
}

}  // namespace
