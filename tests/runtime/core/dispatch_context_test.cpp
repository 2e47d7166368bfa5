// Resumable execution contexts: capture and restore, validation, suspension of dispatch, the
// errors of sliced execution, and interrupt returns that end a slice.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"
#include "runtime/core/test_family.h"

namespace {

using gbavantro::IrqContinuation;
using gbavantro::RuntimeArmContext;

// Checks that a RuntimeArmContext can hold a paused guest and bring it back, and how dispatch
// behaves while such a context is set. Suspension has two forms, chosen by
// runtime_set_return_yield: with it on, a flag and a parked PC are set and calls return normally;
// with it off, RuntimeDispatchYield is thrown. Under a context, a dispatch that finds no entry
// throws std::logic_error, which lets these cases go on in the same process. The two hooks here
// are never meant to do work; they are addresses to compare after a restore.
int hook_a(uint32_t, int) { return 0; }
void entry_hook(uint32_t) {}

class DispatchContext : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&g_cpu, 0, sizeof g_cpu);
    g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_T_BIT;
    family::reset();
    runtime_call_stack_restore(nullptr, 0);
    g_call_return_floor = 0;
    g_irq_nest_depth = 0;
    g_irq_iret_depth = 0;
  }
  // The contexts are locals of the test bodies, so the runtime's pointer must be dropped before
  // the next case. TearDown also runs when an assertion ends a case early.
  void TearDown() override { gbavantro::runtime_set_resumable_context(nullptr); }
};

TEST_F(DispatchContext, CaptureAndRestoreRoundTrip) {
  // Treats g_cpu as 45 words and gives each its own value, from 0x1000 in R[0] to 0x102C in the
  // word at index 44, checked below as fiq_r8_r12[4]. Moving a field in the struct moves that
  // index.
  for (uint32_t i = 0; i < 45; ++i) reinterpret_cast<uint32_t*>(&g_cpu)[i] = 0x1000u + i;
  runtime_call_push_return(0x08000100u);
  runtime_call_push_return(0x08000200u);
  // The floor must not exceed the number of entries, here two, or the restore would be refused.
  g_call_return_floor = 1;
  g_irq_nest_depth = 0;
  g_irq_iret_depth = 4;
  g_runtime_resume_pc = 0x08000102u;
  g_runtime_irq_from_halt = 1;
  g_runtime_irq_entries = 77;
  g_runtime_force_interp_hook = hook_a;
  g_runtime_fn_entry_hook = entry_hook;
  RuntimeArmContext ctx;
  gbavantro::runtime_capture_arm_context(ctx);
  EXPECT_EQ(ctx.call_return, (std::vector<uint32_t>{0x08000100u, 0x08000200u}));

  // All that was captured is wiped, so a field the restore forgets stays zero or null and fails
  // its check.
  std::memset(&g_cpu, 0, sizeof g_cpu);
  runtime_call_stack_restore(nullptr, 0);
  g_call_return_floor = 0;
  g_irq_iret_depth = 0;
  g_runtime_resume_pc = 0;
  g_runtime_irq_from_halt = 0;
  g_runtime_irq_entries = 0;
  g_runtime_force_interp_hook = nullptr;
  g_runtime_fn_entry_hook = nullptr;
  // Set after the capture to show that a restore does not leave a forced step marked as active.
  g_runtime_force_interp_step_active = 1;

  gbavantro::runtime_restore_arm_context(ctx);
  EXPECT_EQ(g_cpu.R[0], 0x1000u);
  EXPECT_EQ(g_cpu.fiq_r8_r12[4], 0x1000u + 44);
  EXPECT_EQ(runtime_call_stack_depth(), 2u);
  EXPECT_EQ(g_call_return_floor, 1u);
  EXPECT_EQ(g_irq_iret_depth, 4u);
  EXPECT_EQ(g_runtime_resume_pc, 0x08000102u);
  EXPECT_EQ(g_runtime_irq_from_halt, 1u);
  EXPECT_EQ(g_runtime_irq_entries, 77u);
  EXPECT_EQ(g_runtime_force_interp_hook, hook_a);
  EXPECT_EQ(g_runtime_fn_entry_hook, entry_hook);
  EXPECT_EQ(g_runtime_force_interp_step_active, 0u);
  // SetUp does not reset these globals, so a hook left here would act in the following cases.
  g_runtime_force_interp_hook = nullptr;
  g_runtime_fn_entry_hook = nullptr;
  g_runtime_resume_pc = 0;
}

TEST_F(DispatchContext, InvalidContextsAreRefusedWithoutChangingAnything) {
  // The lambdas capture nothing and so convert to plain function pointers, which lets each row
  // carry its own way to spoil a context.
  struct Case { const char* what; void (*spoil)(RuntimeArmContext&); const char* message; };
  const Case cases[] = {
      {"1,025 entries", [](RuntimeArmContext& c) { c.call_return.assign(1025, 0x08000000u); },
       "invalid runtime execution context"},
      {"floor above the entries", [](RuntimeArmContext& c) { c.call_return_floor = 1; },
       "invalid runtime execution context"},
      {"continuation without depth", [](RuntimeArmContext& c) { c.irq_continuations.resize(1); },
       "invalid runtime execution context"},
      {"continuation depth below its floor",
       [](RuntimeArmContext& c) {
         // Two entries keep depth 1 within the stack, so the fault left to find is the
         // continuation's floor of 2 above its depth of 1.
         c.call_return.assign(2, 0x08000000u);
         c.irq_nest_depth = 1;
         c.irq_continuations.push_back(IrqContinuation{{}, 0, 2, 1, 0});
       },
       "invalid IRQ continuation"},
      {"continuation depth above the entries",
       [](RuntimeArmContext& c) {
         // The entries stay empty here, so the continuation's depth of 1 points past the end of
         // the stack.
         c.irq_nest_depth = 1;
         c.irq_continuations.push_back(IrqContinuation{{}, 0, 0, 1, 0});
       },
       "invalid IRQ continuation"},
  };
  for (const Case& c : cases) {
    RuntimeArmContext ctx;
    // The context and the live CPU hold different values in R0. A restore that copied registers
    // before it finished checking would leave 0xDEAD behind.
    ctx.cpu.R[0] = 0xDEADu;
    c.spoil(ctx);
    g_cpu.R[0] = 0x600Du;
    try {
      gbavantro::runtime_restore_arm_context(ctx);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_EQ(g_cpu.R[0], 0x600Du) << c.what;
  }
}

TEST_F(DispatchContext, SuspendedDispatchOnlyParksThePc) {
  gbavantro::runtime_set_return_yield(true);
  g_cpu.R[15] = 0x08000104u;
  EXPECT_TRUE(gbavantro::runtime_suspend_dispatch());
  // T and R15 are cleared so that what the next dispatch writes can be seen. R15 is zeroed again
  // before the later calls for the same reason.
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[15] = 0;
  runtime_dispatch_with_exchange(family::kLeaf | 1u);
  EXPECT_TRUE(g_cpu.cpsr & CPSR_T_BIT) << "the exchange still switches state";
  EXPECT_EQ(g_cpu.R[15], 0x08000104u);
  g_cpu.R[15] = 0;
  runtime_dispatch(family::kLeaf);
  EXPECT_EQ(g_cpu.R[15], 0x08000104u);
  g_cpu.R[15] = 0;
  // The pushed address equals the one cancelled, so without the suspension this pair would match.
  runtime_call_push_return(0x08000300u);
  runtime_call_cancel_return(0x08000300u);
  EXPECT_EQ(g_cpu.R[15], 0x08000104u);
  EXPECT_EQ(runtime_call_stack_depth(), 1u) << "a suspended cancel pops nothing";
  EXPECT_TRUE(family::log().empty());
  g_cpu.R[15] = 0;
  // Asking whether dispatch is suspended also writes the parked PC back to R15.
  EXPECT_TRUE(gbavantro::runtime_dispatch_suspended());
  EXPECT_EQ(g_cpu.R[15], 0x08000104u);
  // Setting the yield mode again ends the suspension, even when the mode does not change.
  gbavantro::runtime_set_return_yield(true);
  EXPECT_FALSE(gbavantro::runtime_dispatch_suspended());
}

TEST_F(DispatchContext, SuspensionWithoutReturnYieldThrows) {
  gbavantro::runtime_set_return_yield(false);
  EXPECT_THROW(gbavantro::runtime_suspend_dispatch(), gbavantro::RuntimeDispatchYield);
}

// A non-zero answer claims the address. As the force hook it asks for interpretation; as the
// context's dispatch hook it says the address has been dealt with.
int claim(uint32_t, int) { return 1; }

TEST_F(DispatchContext, SlicedExecutionRefusesMissesAndForcedInterpretation) {
  RuntimeArmContext ctx;
  gbavantro::runtime_set_resumable_context(&ctx);
  EXPECT_TRUE(gbavantro::runtime_has_resumable_context());
  try {
    // No row exists at this address. The message shows it with bit 0 cleared, and Thumb comes from
    // the T bit set in SetUp.
    runtime_dispatch(0x08000301u);
    ADD_FAILURE() << "miss accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "multiplayer native dispatch entry is missing: 08000300 (Thumb)");
  }
  g_runtime_force_interp_hook = claim;
  try {
    runtime_dispatch(family::kLeaf);
    ADD_FAILURE() << "forced interpretation accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "multiplayer requires native dispatch coverage");
  }
  g_runtime_force_interp_hook = nullptr;
  // The same missing address now returns quietly, because the context's hook is asked before the
  // table.
  ctx.dispatch_hook = claim;
  runtime_dispatch(0x08000301u);  // the slice runner's hook takes everything first
  EXPECT_TRUE(family::log().empty());
}

int g_gate_answer = 0;
int gate(uint32_t, int) { return g_gate_answer; }
int g_ram_hook_calls = 0;
// Starts as true, the opposite of what the case expects, so a hook that never ran cannot pass.
bool g_return_yield_seen = true;
int ram_hook(uint32_t, int) {
  ++g_ram_hook_calls;
  g_return_yield_seen = gbavantro::g_return_yield;
  return 1;
}
int g_notified = 0;
void notify(uint32_t, RuntimeArmContext*) { ++g_notified; }

TEST_F(DispatchContext, RamHookRunsWithFlagSuspensionOffAndHonoursTheGate) {
  RuntimeArmContext ctx;
  ctx.ram_dispatch_gate = gate;
  ctx.ram_dispatch_notify = notify;
  gbavantro::runtime_set_resumable_context(&ctx);
  gbavantro::runtime_set_return_yield(true);
  g_runtime_ram_dispatch_hook = ram_hook;
  g_gate_answer = 1;
  runtime_dispatch(0x03000000u);
  EXPECT_EQ(g_ram_hook_calls, 1);
  EXPECT_EQ(g_notified, 1);
  EXPECT_FALSE(g_return_yield_seen);
  EXPECT_TRUE(gbavantro::g_return_yield) << "restored after the hook";
  // A zero from the gate keeps the RAM hook from being asked. The call count stays at 1 and the
  // address goes on to the table.
  g_gate_answer = 0;
  EXPECT_THROW(runtime_dispatch(0x03000000u), std::logic_error) << "gated: falls to the table, which misses";
  EXPECT_EQ(g_ram_hook_calls, 1);
  g_runtime_ram_dispatch_hook = nullptr;
}

TEST_F(DispatchContext, IrqReturnUnderAContextRestoresTheInterruptedCodeAndSuspends) {
  RuntimeArmContext ctx;
  gbavantro::runtime_set_resumable_context(&ctx);
  gbavantro::runtime_set_return_yield(true);
  // Holds R0-R3, R12, a floor of 1 and a depth of 2. The return must bring all of these back.
  ctx.irq_continuations.push_back(IrqContinuation{{10, 11, 12, 13}, 112, 1, 2, 0});
  g_irq_nest_depth = 1;
  g_cpu.cpsr = ARM_MODE_IRQ;
  g_cpu.spsr_bank[ARM_BANK_IRQ] = ARM_MODE_SYSTEM | CPSR_T_BIT;
  runtime_call_stack_restore(nullptr, 0);
  // Four entries against a saved depth of 2: the upper two belong to the handler, and the return
  // has to cut them off.
  for (uint32_t a : {0x08000010u, 0x08000020u, 0x08000030u, 0x08000040u}) runtime_call_push_return(a);
  runtime_exception_return(0x08000104u);
  EXPECT_EQ(g_cpu.R[0], 10u);
  EXPECT_EQ(g_cpu.R[3], 13u);
  EXPECT_EQ(g_cpu.R[12], 112u);
  EXPECT_EQ(runtime_call_stack_depth(), 2u);
  EXPECT_EQ(g_call_return_floor, 1u);
  // With a context, the return ends the handler itself and takes the nest depth from 1 to 0, so no
  // returned depth is left for others to read.
  EXPECT_EQ(g_irq_iret_depth, 0u);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  EXPECT_TRUE(gbavantro::g_dispatch_suspended);
  EXPECT_EQ(gbavantro::g_suspended_pc, 0x08000104u);
  EXPECT_TRUE(ctx.irq_continuations.empty());

  // CPSR and SPSR are set up again because the first return left IRQ mode. The continuation was
  // used up, so this return has nothing to resume.
  g_cpu.cpsr = ARM_MODE_IRQ;
  g_cpu.spsr_bank[ARM_BANK_IRQ] = ARM_MODE_SYSTEM;
  EXPECT_THROW(runtime_exception_return(0x08000104u), std::logic_error) << "no continuation left";

  // A blank continuation and a depth of 1 make the return valid again. With return yield off, it
  // leaves by exception instead of setting the flag.
  ctx.irq_continuations.resize(1);
  g_irq_nest_depth = 1;
  g_cpu.cpsr = ARM_MODE_IRQ;
  gbavantro::runtime_set_return_yield(false);
  EXPECT_THROW(runtime_exception_return(0x08000104u), gbavantro::RuntimeDispatchYield);
}

}  // namespace
