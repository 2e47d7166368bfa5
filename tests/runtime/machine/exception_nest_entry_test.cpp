// Exception entry against the runaway-exception guard, with the test family's SWI vector standing
// in for the BIOS: handlers a game leaves without returning (a soft reset, a mode switch back)
// never add up, nested on the host stack or stepped by the interpreter, while a handler that
// raises its own exception again still ends the run at the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"
#include "support/test_family.h"

namespace gbavantro::testing {
namespace {

using ExceptionNestEntry = MachineTest;

constexpr int kResets = 2000;
constexpr std::uint32_t kAfterTheGamesSwi = 0x08000104;
constexpr std::uint32_t kSwiVector = 0x08;
constexpr std::uint32_t kUndefinedVector = 0x04;

int decline_swi(std::uint32_t) { return 0; }

int g_resets = 0;
int g_bodies_running = 0;
int g_most_bodies_running = 0;

// The BIOS's SoftReset as a game meets it: back in System mode at the cartridge, where the
// restarted game soon calls SoftReset again. The host frames of this body never matter again.
void soft_reset_body() {
  ++g_bodies_running;
  g_most_bodies_running = std::max(g_most_bodies_running, g_bodies_running);
  ++g_resets;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[15] = kAfterTheGamesSwi;
  if (g_resets < kResets) runtime_swi(0);
  --g_bodies_running;
}

// Translated: each reset's SWI finds the handler before it left, takes the exception without
// nesting under its dead frames, and the loop runs the handler; the host stack never grows.
TEST_F(ExceptionNestEntry, TranslatedSoftResetsNeverNest) {
  runtime_clear_guest_fault();
  g_bios_hle_hook = &decline_swi;
  g_swi_vector_body = &soft_reset_body;
  g_cpu.R[15] = kAfterTheGamesSwi;
  runtime_swi(0);
  // The run loop: dispatch wherever the guest stands.
  while (g_resets < kResets && !runtime_guest_fault_pending()) runtime_dispatch(g_cpu.R[15]);
  EXPECT_EQ(g_resets, kResets);
  EXPECT_FALSE(runtime_guest_fault_pending()) << runtime_guest_fault_line();
  EXPECT_EQ(g_most_bodies_running, 1);
  EXPECT_LE(g_exception_nest_depth, 1u);
  g_bios_hle_hook = nullptr;
  g_swi_vector_body = nullptr;
  runtime_clear_guest_fault();
}

// Interpreted: the handler is stepped from its vector, so only what it does next says whether it
// has left.
struct Leave {
  const char* how;
  void (*leave)();
};

const Leave kLeaves[] = {
    {"exception return", [] { runtime_exception_return(kAfterTheGamesSwi); }},
    {"interpreted exception return",
     [] {
       g_cpu.cpsr = ARM_MODE_SYSTEM;
       runtime_note_interpreted_exception_return(ARM_MODE_SUPERVISOR);
     }},
    {"soft reset to System mode", [] { g_cpu.cpsr = ARM_MODE_SYSTEM; }},
    {"MSR back to System mode", [] { runtime_msr_cpsr(ARM_MODE_SYSTEM, 1); }},
    {"state load", [] { runtime_exception_nest_clear(); }},
};

TEST_F(ExceptionNestEntry, InterpretedHandlersLeftAnyWayNeverAddUp) {
  runtime_clear_guest_fault();
  g_bios_hle_hook = &decline_swi;
  g_force_interp = 1;
  for (const Leave& l : kLeaves) {
    SCOPED_TRACE(l.how);
    runtime_exception_nest_clear();
    g_cpu.cpsr = ARM_MODE_SYSTEM;
    for (int i = 0; i < kResets && !runtime_guest_fault_pending(); ++i) {
      g_cpu.R[15] = kAfterTheGamesSwi;
      runtime_swi(0);
      ASSERT_EQ(g_cpu.R[15], kSwiVector);
      l.leave();
    }
    EXPECT_FALSE(runtime_guest_fault_pending()) << runtime_guest_fault_line();
    EXPECT_LE(g_exception_nest_depth, 1u);
  }
  g_force_interp = 0;
  g_bios_hle_hook = nullptr;
  runtime_clear_guest_fault();
}

// The runaway case, stepped: an undefined instruction at the undefined vector, in Undefined mode
// every time, ends the run at the ceiling with the guard's line.
TEST_F(ExceptionNestEntry, InterpretedHandlerRaisingItsOwnExceptionEndsAtTheCeiling) {
  runtime_clear_guest_fault();
  g_force_interp = 1;
  ::testing::internal::CaptureStderr();
  runtime_undefined_instruction(0x08000100);
  for (int i = 0; i < 2 * kResets && !runtime_guest_fault_pending(); ++i) runtime_undefined_instruction(kUndefinedVector);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "runtime_arm: undefined instruction at pc=0x00000004 raised with 1024 exception entries unreturned (its "
            "handler keeps raising exceptions); ending the run\n");
  EXPECT_EQ(g_exception_nest_depth, 1024u);
  g_force_interp = 0;
  runtime_clear_guest_fault();
  g_frame_present_quit = false;
}

}  // namespace
}  // namespace gbavantro::testing
