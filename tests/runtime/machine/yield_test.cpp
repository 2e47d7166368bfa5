// The yield check: HALT, break address, the VBlank yield and presenting in place.
#include <gtest/gtest.h>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

using YieldTest = MachineTest;

// Halting is a state, not an event: checks go on yielding while it lasts, so the same call is
// expected to succeed twice. The break address must match R15 exactly, so 0x08000124 runs on
// although the break at 0x08000120 is still set.
TEST_F(YieldTest, HaltAndBreakAddressYield) {
  EXPECT_FALSE(runtime_should_yield());
  bus_->io.halted = true;
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_TRUE(runtime_should_yield());
  bus_->io.halted = false;
  g_cpu.R[15] = 0x08000120;
  g_runtime_break_pc = 0x08000120;
  EXPECT_TRUE(runtime_should_yield());
  g_cpu.R[15] = 0x08000124;
  EXPECT_FALSE(runtime_should_yield());
}

// The counter is only advanced here, never reset; the second check after each advance shows that
// the first one used the VBlank up.
TEST_F(YieldTest, EachVBlankUnwindsOnceWithoutAPresentHook) {
  ++g_runtime_vblank_starts;
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_FALSE(runtime_should_yield());
  g_runtime_vblank_starts += 3;  // several VBlanks passed meanwhile: still one yield
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_FALSE(runtime_should_yield());
}

TEST_F(YieldTest, VBlankWaitsForUserOrSystemModeOutsideHandlers) {
  // This one VBlank serves all three checks: the two refused ones must leave it pending, or the
  // last would have nothing to yield for.
  ++g_runtime_vblank_starts;
  g_cpu.cpsr = ARM_MODE_IRQ;
  EXPECT_FALSE(runtime_should_yield());
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_irq_nest_depth = 1;
  EXPECT_FALSE(runtime_should_yield());
  g_irq_nest_depth = 0;
  g_cpu.cpsr = ARM_MODE_USER;
  EXPECT_TRUE(runtime_should_yield());
}

TEST_F(YieldTest, PresentingInPlaceAndAQuit) {
  int presented = 0;
  bool quit = false;
  runtime_set_frame_present_hook([&] {
    ++presented;
    return quit;
  });
  ++g_runtime_vblank_starts;
  EXPECT_FALSE(runtime_should_yield());  // shown in place, the guest goes on
  EXPECT_EQ(presented, 1);
  quit = true;
  ++g_runtime_vblank_starts;
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_TRUE(g_frame_present_quit);
  // The VBlank counter has not moved since the last check and presented stays at 2, so this yield
  // comes from the remembered quit, not from another call of the hook.
  EXPECT_TRUE(runtime_should_yield());  // every check yields from now on
  EXPECT_EQ(presented, 2);
  // Installing a hook also clears the remembered quit, which lets the guest run on.
  runtime_set_frame_present_hook([] { return false; });
  EXPECT_FALSE(g_frame_present_quit);
  EXPECT_FALSE(runtime_should_yield());
}

TEST_F(YieldTest, TooDeepACallStackUnwindsInsteadOfPresenting) {
  runtime_set_frame_present_hook([] { return false; });
  // 511 entries are one below the limit of 512, so the frame is still presented in place; the
  // entry pushed next reaches the limit and forces the unwind.
  std::vector<std::uint32_t> stack(511, 0x08000000);
  runtime_call_stack_restore(stack.data(), 511);
  ++g_runtime_vblank_starts;
  EXPECT_FALSE(runtime_should_yield());
  stack.push_back(0x08000000);
  runtime_call_stack_restore(stack.data(), 512);
  ++g_runtime_vblank_starts;
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(runtime_should_yield());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("present-in-place call-depth unwind depth=512 limit=512"),
            std::string::npos);
  runtime_call_stack_restore(nullptr, 0);
}

TEST_F(YieldTest, BiosCodeRefreshesTheOpenBusLatch) {
  g_cpu.R[15] = 0x100;
  bus_->bios_latch = 0;
  runtime_should_yield();
  EXPECT_EQ(bus_->bios_latch, bus_->prefetch_word(0x100, false));
}

}  // namespace
}  // namespace gbavantro::testing
