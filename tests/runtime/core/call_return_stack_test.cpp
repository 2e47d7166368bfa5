// The call-return stack: pushes and matches, deeper matches, the floor of interrupt handlers,
// cancels, restores, trace events, and the fatal overflow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/runtime_arm.h"

namespace {

constexpr uint32_t kA = 0x08000100u, kB = 0x08000200u, kC = 0x08000300u;

// The stack, its floor and the trace are global state of the runtime, so each test starts by
// emptying the stack, lowering the floor to 0 and turning tracing off.
class CallReturnStack : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_call_stack_restore(nullptr, 0);
    g_call_return_floor = 0;
    runtime_trace_reset();  // the traced case reads back the whole ring
    g_runtime_trace_enabled = 0;
  }
  // A copy, bottom entry first, so it stays as it was when the stack changes later.
  static std::vector<uint32_t> entries() {
    const uint32_t* data = runtime_call_stack_data();
    return {data, data + runtime_call_stack_depth()};
  }
  // Leaves kA at the bottom and kC on top, depth 3.
  static void push_abc() {
    runtime_call_push_return(kA);
    runtime_call_push_return(kB);
    runtime_call_push_return(kC);
  }
};

// Bit 0 is ignored on both sides: the entry is stored without it, and the target matches with or
// without it.
TEST_F(CallReturnStack, OddReturnAddressesAreStoredEvenAndMatchEitherForm) {
  runtime_call_push_return(kA | 1u);
  EXPECT_EQ(entries(), std::vector<uint32_t>{kA});
  EXPECT_EQ(runtime_call_should_return(kA | 1u), 1);
  runtime_call_push_return(kA | 1u);
  EXPECT_EQ(runtime_call_should_return(kA), 1);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
}

// A match at any depth drops that entry and all above it; a target that is not on the stack
// changes nothing. Returning to kB from kA, kB, kC leaves only kA.
TEST_F(CallReturnStack, ReturnsPopTheMatchAndEverythingAbove) {
  struct Case { uint32_t target; int result; std::vector<uint32_t> left; };
  const Case cases[] = {
      {kC, 1, {kA, kB}},
      {kB, 1, {kA}},
      {kA, 1, {}},
      {0x08000400u, 0, {kA, kB, kC}},
  };
  for (const Case& c : cases) {
    runtime_call_stack_restore(nullptr, 0);
    push_abc();
    EXPECT_EQ(runtime_call_should_return(c.target), c.result) << std::hex << c.target;
    EXPECT_EQ(entries(), c.left) << std::hex << c.target;
  }
  runtime_call_stack_restore(nullptr, 0);
  push_abc();
  ASSERT_EQ(runtime_call_should_return(kA), 1);
  EXPECT_EQ(runtime_call_should_return(kB), 0) << "gone with the deeper return";
  EXPECT_EQ(runtime_call_should_return(kC), 0);
}

TEST_F(CallReturnStack, TheFloorHidesTheInterruptedCode) {
  push_abc();
  // The floor counts entries from the bottom that are out of reach. At 3 it covers all of the
  // stack, and a new push lands above it.
  g_call_return_floor = 3;
  for (uint32_t target : {kA, kB, kC}) EXPECT_EQ(runtime_call_should_return(target), 0);
  runtime_call_cancel_return(kC);
  EXPECT_EQ(runtime_call_stack_depth(), 3u) << "a cancel does not reach below the floor";
  runtime_call_push_return(0x08000500u);  // a call inside the handler
  EXPECT_EQ(runtime_call_should_return(0x08000500u), 1);
  // With the floor at 1, kB at index 1 can be matched again, while kA at index 0 stays hidden.
  g_call_return_floor = 1;
  EXPECT_EQ(runtime_call_should_return(kB), 1);
  EXPECT_EQ(runtime_call_should_return(kA), 0);
}

// kB is on the stack but not on top, so its cancel does nothing; kC is on top and goes, even when
// given in its odd form.
TEST_F(CallReturnStack, CancelDropsOnlyTheTopEntry) {
  push_abc();
  runtime_call_cancel_return(kB);
  EXPECT_EQ(runtime_call_stack_depth(), 3u);
  runtime_call_cancel_return(kC | 1u);
  EXPECT_EQ(entries(), (std::vector<uint32_t>{kA, kB}));
}

TEST_F(CallReturnStack, RestoreKeepsAtMostTheCapacity) {
  // More than fits: the restore keeps the first entries, the bottom of the stack, and drops the
  // rest.
  std::vector<uint32_t> many(2000);
  for (uint32_t i = 0; i < many.size(); ++i) many[i] = 0x08000000u + 4 * i;
  runtime_call_stack_restore(many.data(), static_cast<uint32_t>(many.size()));
  EXPECT_EQ(runtime_call_stack_depth(), RUNTIME_CALL_RETURN_CAPACITY);
  EXPECT_EQ(entries(), std::vector<uint32_t>(many.begin(), many.begin() + RUNTIME_CALL_RETURN_CAPACITY));
  g_call_return_floor = 5;
  runtime_call_stack_restore(many.data(), 0);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
  EXPECT_EQ(g_call_return_floor, 5u) << "restore leaves the floor alone";
  g_call_return_floor = 0;
}

TEST_F(CallReturnStack, InitAndShutdownEmptyTheStack) {
  push_abc();
  runtime_init(nullptr);
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
  // Pushed again so that the shutdown has something to empty.
  push_abc();
  runtime_shutdown();
  EXPECT_EQ(runtime_call_stack_depth(), 0u);
}

// The value recorded is the depth after a push but before a pop or cancel: pushing kC gives 3, and
// returning to it gives 3 too, although the depth is then 2. A failed match records the current
// depth.
TEST_F(CallReturnStack, TracedOperationsRecordTheirSubKinds) {
  g_runtime_trace_enabled = 1;
  push_abc();                                 // three pushes: aux 1
  runtime_call_should_return(kC);             // top: aux 2
  runtime_call_should_return(0x08000400u);    // no match: aux 3, addr the top entry
  runtime_call_cancel_return(kB);             // aux 4
  runtime_call_push_return(kB);
  runtime_call_push_return(kC);
  runtime_call_should_return(kA);             // deeper: aux 5
  runtime_call_should_return(kA);             // empty stack: addr all ones
  // Room for more than the ten expected events, so that an extra one would show in the count.
  RuntimeTraceEntry e[16];
  const uint32_t n = runtime_trace_copy_recent(e, 16);
  ASSERT_EQ(n, 10u);
  struct Expect { uint32_t pc, addr, value, aux; };
  const Expect expected[] = {
      {kA, kA, 1, 1}, {kB, kB, 2, 1}, {kC, kC, 3, 1}, {kC, kC, 3, 2}, {0x08000400u, kB, 2, 3},
      {kB, kB, 2, 4}, {kB, kB, 2, 1}, {kC, kC, 3, 1}, {kA, kA, 3, 5}, {kA, 0xFFFFFFFFu, 0, 3},
  };
  for (uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].kind, uint32_t{RUNTIME_TRACE_CALL});
    EXPECT_EQ(e[i].pc, expected[i].pc);
    EXPECT_EQ(e[i].addr, expected[i].addr);
    EXPECT_EQ(e[i].value, expected[i].value);
    EXPECT_EQ(e[i].aux, expected[i].aux);
  }
}

// An overflow is the guest's fault: one line, the run ends, the process and the stack stay.
TEST_F(CallReturnStack, OverflowPrintsTheLineAndEndsTheRun) {
  runtime_clear_guest_fault();
  // Fills the stack exactly to its capacity without a fault; the next push is the one that
  // overflows.
  for (uint32_t i = 0; i < RUNTIME_CALL_RETURN_CAPACITY; ++i) runtime_call_push_return(0x08000000u + 4 * i);
  ::testing::internal::CaptureStderr();
  runtime_call_push_return(0x08009001u);
  runtime_call_push_return(0x08009005u);  // a second overflow adds no line
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "runtime_arm: generated call-return stack overflow at return_pc=0x08009000\n");
  EXPECT_TRUE(runtime_guest_fault_pending());
  EXPECT_EQ(runtime_call_stack_depth(), RUNTIME_CALL_RETURN_CAPACITY);
  // The top is still the last entry of the fill, number 1023 counted from 0, so neither refused
  // push overwrote it.
  EXPECT_EQ(runtime_call_stack_data()[RUNTIME_CALL_RETURN_CAPACITY - 1], 0x08000000u + 4 * 1023);
  runtime_clear_guest_fault();
}

// With tracing on, the newest 96 events come before the line: the calls that never returned are
// what explains it. Only the first fault shows them.
TEST_F(CallReturnStack, TracedOverflowShowsTheNewestEventsBeforeItsLine) {
  runtime_clear_guest_fault();
  // Emptying the trace makes the pushes below events 1 to 1024, which the numbers checked at the
  // end rely on.
  runtime_trace_reset();
  g_runtime_trace_enabled = 1;
  for (uint32_t i = 0; i < RUNTIME_CALL_RETURN_CAPACITY; ++i) runtime_call_push_return(0x08000000u + 4 * i);
  ::testing::internal::CaptureStderr();
  runtime_call_push_return(0x08009001u);
  runtime_call_push_return(0x08009005u);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Tracing and the fault are reset before the checks, since a failed ASSERT leaves the test at
  // once.
  g_runtime_trace_enabled = 0;
  runtime_clear_guest_fault();

  const std::string header = "runtime_trace: last 96 event(s)\n";
  const std::string line = "runtime_arm: generated call-return stack overflow at return_pc=0x08009000\n";
  ASSERT_EQ(err.rfind(header, 0), 0u) << err;
  // Keeps the subtraction below from wrapping around.
  ASSERT_GE(err.size(), line.size());
  EXPECT_EQ(err.substr(err.size() - line.size()), line) << err;
  std::vector<std::string> events;
  // Splits what lies between the header and the fault line into one string per event.
  for (std::size_t at = header.size(); at < err.size() - line.size();) {
    const std::size_t end = err.find('\n', at);
    events.push_back(err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(events.size(), 96u) << err;
  // The last 96 of 1024 events start at 929. Push number n stored 0x08000000 + 4 * (n - 1), so 929
  // has 4 * 928 = 0xE80 and 1024 has 4 * 1023 = 0xFFC, with the depth 0x400 as its value.
  EXPECT_NE(events.front().find("#929 call     pc=0x08000E80"), std::string::npos) << events.front();
  EXPECT_NE(events.back().find("#1024 call     pc=0x08000FFC"), std::string::npos) << events.back();
  EXPECT_NE(events.back().find("value=0x00000400 aux=0x1"), std::string::npos) << events.back();
}

}  // namespace
