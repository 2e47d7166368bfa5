// Branches between translated functions are host tail calls: a guest loop that crosses two
// functions ten million times runs on a 256 KiB host stack. The generated bodies are built with
// -O2 -foptimize-sibling-calls in every build type, as the family is, so this holds in Debug too.
#include <gtest/gtest.h>
#include <pthread.h>

#include "armv4t/codegen/support/machine_stand_in.h"
#include "armv4t/codegen/support/scenarios.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {
namespace {

constexpr std::size_t kSmallStack = 256 * 1024;
constexpr std::uint32_t kIterations = 10'000'000;
// Per round trip: subs 1, bxeq not taken 1, b 3, b back 3; the last round: subs 1, bxeq 3.
constexpr std::uint64_t kRoundTripCycles = 8;
constexpr std::uint64_t kLastRoundCycles = 4;

void* run_guest(void* entry) {
  runtime_dispatch(*static_cast<const std::uint32_t*>(entry));
  return nullptr;
}

TEST(CodegenTailCalls, TenMillionCrossFunctionBranchesFitA256KiBStack) {
  const Scenario& s = codegen_scenarios()[kPingPongScenario];
  MachineRecord& record = machine_record();
  record.reset();
  g_cpu = ArmCpuState{};
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  g_cpu.R[0] = kIterations;
  g_cpu.R[14] = s.lr;
  g_cpu.R[15] = s.functions.front().start;
  g_call_return_depth = 0;

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  std::uint32_t entry = g_cpu.R[15];
  ASSERT_EQ(pthread_create(&thread, &attr, run_guest, &entry), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);

  EXPECT_EQ(g_cpu.R[0], 0u);
  ASSERT_EQ(record.dispatch_misses.size(), 1u);
  EXPECT_EQ(record.dispatch_misses[0], s.exit);
  EXPECT_EQ(record.ticks, kRoundTripCycles * (kIterations - 1) + kLastRoundCycles);
}

}  // namespace
}  // namespace gbavantro::testing
