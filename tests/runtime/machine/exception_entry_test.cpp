// Software-interrupt and interrupt entry, with the test family's vectors standing in for the
// BIOS code at 0x08 and 0x18.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"
#include "support/test_family.h"

namespace gbavantro::testing {
namespace {

using ExceptionEntryTest = MachineTest;

std::uint32_t g_swi_number = 0;
int take_swi(std::uint32_t number) {
  g_swi_number = number;
  return 1;
}
int decline_swi(std::uint32_t) { return 0; }

TEST_F(ExceptionEntryTest, HighLevelHookGetsTheCallNumberInBothInstructionSets) {
  g_bios_hle_hook = &take_swi;
  g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_T_BIT;
  runtime_swi(0x0B);
  EXPECT_EQ(g_swi_number, 0x0Bu);
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  runtime_swi(0x0B0000);
  EXPECT_EQ(g_swi_number, 0x0Bu);
  EXPECT_EQ(g_cpu.cpsr, static_cast<std::uint32_t>(ARM_MODE_SYSTEM));  // served: no mode change
  g_bios_hle_hook = nullptr;
}

struct SwiSeen {
  std::uint32_t cpsr, spsr, lr, pc, sp;
  std::uint64_t cycles;
} g_swi_seen;

TEST_F(ExceptionEntryTest, DeclinedSwiEntersSupervisorModeAtTheVector) {
  g_bios_hle_hook = &decline_swi;
  g_cpu.cpsr = 0x3F;  // System, Thumb
  g_cpu.R[13] = 0x03007F00;
  g_cpu.r13_bank[ARM_BANK_SUPERVISOR] = 0x03007FE0;
  g_cpu.R[15] = 0x08000102;  // after the SWI
  g_swi_vector_body = [] {
    g_swi_seen = {g_cpu.cpsr, g_cpu.spsr_bank[ARM_BANK_SUPERVISOR], g_cpu.R[14], g_cpu.R[15], g_cpu.R[13],
                  g_runtime_cycles};
  };
  runtime_swi(0x05);
  EXPECT_EQ(g_swi_seen.cpsr, 0x93u);
  EXPECT_EQ(g_swi_seen.spsr, 0x3Fu);
  EXPECT_EQ(g_swi_seen.lr, 0x08000102u);
  EXPECT_EQ(g_swi_seen.pc, 8u);
  EXPECT_EQ(g_swi_seen.sp, 0x03007FE0u);
  EXPECT_EQ(g_swi_seen.cycles, 3u);
  EXPECT_EQ(g_cpu.r13_bank[ARM_BANK_USER], 0x03007F00u);

  g_cpu.R[13] = 0x1234;  // already in Supervisor mode: R13 stays, R14 and the SPSR do not
  g_cpu.R[15] = 0x200;
  runtime_swi(0x06);
  EXPECT_EQ(g_swi_seen.sp, 0x1234u);
  EXPECT_EQ(g_swi_seen.lr, 0x200u);
  EXPECT_EQ(g_swi_seen.spsr, 0x93u);
  g_bios_hle_hook = nullptr;
  g_swi_vector_body = nullptr;
}

struct IrqSeen {
  std::uint32_t cpsr, lr, sp, floor, depth;
} g_irq_seen;

void return_from_handler() {
  g_irq_seen = {g_cpu.cpsr, g_cpu.R[14], g_cpu.R[13], g_call_return_floor, g_irq_nest_depth};
  for (int i = 0; i < 4; ++i) g_cpu.R[i] = 0xBAD;
  g_cpu.R[12] = 0xBAD;
  runtime_exception_return(g_cpu.R[14] - 4);
}

TEST_F(ExceptionEntryTest, IrqRunsTheHandlerAndComesBackToTheInterruptedCode) {
  g_irq_vector_body = &return_from_handler;
  g_cpu.cpsr = ARM_MODE_USER | CPSR_T_BIT | CPSR_C_BIT;
  g_cpu.R[0] = 10;
  g_cpu.R[12] = 12;
  g_cpu.R[13] = 0x03007F00;
  g_cpu.r13_bank[ARM_BANK_IRQ] = 0x03007FA0;
  const std::uint32_t stack[] = {0x08000010, 0x08000020};
  runtime_call_stack_restore(stack, 2);
  runtime_irq(0x08000456);
  EXPECT_EQ(g_irq_seen.cpsr, 0x92u | CPSR_C_BIT);
  EXPECT_EQ(g_irq_seen.lr, 0x0800045Au);
  EXPECT_EQ(g_irq_seen.sp, 0x03007FA0u);
  EXPECT_EQ(g_irq_seen.floor, 2u);
  EXPECT_EQ(g_irq_seen.depth, 1u);
  EXPECT_EQ(g_cpu.cpsr, ARM_MODE_USER | CPSR_T_BIT | CPSR_C_BIT);
  EXPECT_EQ(g_cpu.R[15], 0x08000456u);
  EXPECT_EQ(g_cpu.R[13], 0x03007F00u);
  EXPECT_EQ(g_cpu.R[0], 10u);
  EXPECT_EQ(g_cpu.R[12], 12u);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  EXPECT_EQ(g_call_return_floor, 0u);
  EXPECT_EQ(g_runtime_irq_entries, 1u);
  runtime_call_stack_restore(nullptr, 0);
  g_irq_vector_body = nullptr;
}

int g_nested_entries = 0;
void nest_once_then_return() {
  if (g_nested_entries++ == 0) {
    g_cpu.R[13] = 0x03007F80;  // the handler has pushed something
    runtime_irq(0x00000130);   // a second interrupt while still in IRQ mode
    g_irq_seen.sp = g_cpu.R[13];
    g_irq_seen.lr = g_cpu.spsr_bank[ARM_BANK_IRQ];
    runtime_exception_return(0x08000100);
    return;
  }
  g_irq_seen.cpsr = g_cpu.R[14];
  runtime_exception_return(g_cpu.R[14] - 4);
}

TEST_F(ExceptionEntryTest, NestedIrqKeepsR13AndOverwritesLrAndSpsr) {
  g_irq_vector_body = &nest_once_then_return;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.spsr_bank[ARM_BANK_IRQ] = 0;
  runtime_irq(0x08000100);
  EXPECT_EQ(g_nested_entries, 2);
  EXPECT_EQ(g_irq_seen.cpsr, 0x134u);     // inner LR: return + 4
  EXPECT_EQ(g_irq_seen.sp, 0x03007F80u);  // R13 untouched by the nested entry
  EXPECT_EQ(g_runtime_irq_max_depth, 2u);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  g_irq_vector_body = nullptr;
}

TEST_F(ExceptionEntryTest, HandlerThatNeverReturnsIsAbandoned) {
  g_irq_vector_body = [] {};  // never performs its exception return
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[1] = 1;
  ::testing::internal::CaptureStderr();
  runtime_irq(0x08000100);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("runtime_irq: handler at depth 1 did not iret after 4000000 dispatches (R15=0x00000018, "
                     "cpsr=0x00000092) \xE2\x80\x94 abandoning"),
            std::string::npos);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  EXPECT_EQ(g_cpu.R[1], 1u);
  EXPECT_EQ(g_cpu.cpsr, 0x92u);  // left as the handler left it
  g_irq_vector_body = nullptr;
}

void always_nest() { runtime_irq(0x18); }

// Without the switch, runaway nesting is the guest's fault: the run ends (every level unwinds,
// the interrupted code's registers come back), the process does not.
TEST_F(ExceptionEntryTest, RunawayNestingEndsTheRunAtTheBuiltInCeiling) {
  unsetenv("GBAVANTRO_ABORT_ON_IRQ_DEPTH");
  runtime_clear_guest_fault();
  g_irq_vector_body = &always_nest;
  g_cpu.R[0] = 0x1234;
  ::testing::internal::CaptureStderr();
  runtime_irq(0x08000100);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("runtime_irq: nesting depth 64 reached (entries=64)", 0), 0u) << err;
  EXPECT_EQ(err.find("abandoning"), std::string::npos);
  EXPECT_TRUE(runtime_guest_fault_pending());
  EXPECT_TRUE(g_frame_present_quit);
  EXPECT_EQ(g_irq_nest_depth, 0u);
  EXPECT_EQ(g_cpu.R[0], 0x1234u);
  runtime_clear_guest_fault();
  g_frame_present_quit = false;
}

int g_swi_entries_seen = 0;
// Standing in for a BIOS of garbage: the SWI handler raises a software interrupt again at the
// vector before it ever returns.
void raise_swi_again() {
  ++g_swi_entries_seen;
  g_cpu.R[15] = 0x0C;  // after the SWI at 0x08
  runtime_swi(0x00);
}

// Such a guest nests its handlers without end: the run ends at the ceiling of unreturned entries
// with one line naming the exception and its address, every level comes off the host stack,
// and a later SWI is entered as before.
TEST_F(ExceptionEntryTest, HandlerRaisingItsOwnExceptionAgainEndsTheRunAtTheCeiling) {
  runtime_clear_guest_fault();
  g_bios_hle_hook = &decline_swi;
  g_swi_vector_body = &raise_swi_again;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[15] = 0x08000104;
  ::testing::internal::CaptureStderr();
  runtime_swi(0x05);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "runtime_arm: software interrupt at pc=0x00000008 raised with 1024 exception entries unreturned (its "
            "handler keeps raising exceptions); ending the run\n");
  EXPECT_EQ(g_swi_entries_seen, 1024);
  EXPECT_TRUE(runtime_guest_fault_pending());
  EXPECT_TRUE(g_frame_present_quit);
  EXPECT_EQ(g_cpu.R[15], 0x0Cu);  // the last one not taken

  runtime_clear_guest_fault();
  g_frame_present_quit = false;
  g_swi_vector_body = [] { ++g_swi_entries_seen; };
  runtime_swi(0x05);
  EXPECT_EQ(g_swi_entries_seen, 1025);
  EXPECT_FALSE(runtime_guest_fault_pending());
  g_bios_hle_hook = nullptr;
  g_swi_vector_body = nullptr;
}

TEST_F(ExceptionEntryTest, DepthSwitchAbortsAtItsValue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("GBAVANTRO_ABORT_ON_IRQ_DEPTH", "2", 1);
        g_irq_vector_body = &always_nest;
        runtime_irq(0x08000100);
      },
      "runtime_irq: nesting depth 2 reached \\(entries=2\\)");
}

TEST_F(ExceptionEntryTest, IrqLogKeepsTheNewest131072Records) {
  for (std::uint32_t i = 0; i < 131073; ++i) runtime_irq_log_record(1, i, 0x1F);
  EXPECT_EQ(runtime_irq_log_count(), 131072u);
  TempDir dir;
  const std::string path = (dir.path() / "irq.csv").string();
  EXPECT_EQ(runtime_irq_log_save_file(path.c_str()), 131072u);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "seq,cycles,src,ret,cpsr,from_halt");
  std::getline(in, line);
  EXPECT_EQ(line.substr(0, line.find(",0x0000001f")), "0,0,0x0001,0x00000001");
  std::size_t lines = 1;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 131072u);
}

}  // namespace
}  // namespace gbavantro::testing
