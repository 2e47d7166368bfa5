// Long guest loops through translated functions on a small host stack: branches between
// translated functions must become tail calls (the family is always built with them), and a
// guest call must come back to its caller's host frame. Without either, 10,000,000 rounds
// overflow a 256 KiB stack long before they end.
#include <gtest/gtest.h>
#include <pthread.h>

#include "machine_stand_in.h"
#include "runtime/core/runtime_arm.h"

namespace {

constexpr std::size_t kSmallStack = 256 * 1024;
constexpr std::uint32_t kRounds = 10000000;
constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint32_t kSystemMode = 0x1F;
constexpr std::uint32_t kEndSwi = 0xEE0000;

void* run_guest(void*) {
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = kSystemMode;  // ARM state, interrupts enabled
  g_cpu.R[15] = kCartEntry;
  runtime_dispatch(kCartEntry);
  return nullptr;
}

TEST(TranslatedLoops, TenMillionRoundsFitA256KiBStack) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run_guest, nullptr), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(g_cpu.R[1], (kRounds - 1) * 3u) << "ping and pong rounds";
  EXPECT_EQ(g_cpu.R[2], kRounds * 4u) << "calls of leaf_a and leaf_b";
  EXPECT_EQ(g_cpu.R[0], 0u);
  EXPECT_EQ(g_stand_in_swi_count, 1u);
  EXPECT_EQ(g_stand_in_last_swi, kEndSwi);
  EXPECT_EQ(runtime_call_stack_depth(), 0u) << "every call returned through the host stack";
  EXPECT_GT(g_stand_in_ticks, 2ull * kRounds);
}

}  // namespace
