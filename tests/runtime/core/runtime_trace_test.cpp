// The event trace ring: switches, wrap-around, copies and the dump format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>

#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::ScopedEnv;

// Exercises the event ring from both ends: events go in through runtime_trace_event and come out
// as copies or as dump text on stderr. Environment switches take effect when runtime_trace_reset
// reads them, so a case that changes one has to reset before looking at the result. The ring, the
// cycle counter and the symbol tables are global, and the fixture puts them back after its cases.
// The final test has no fixture and relies on a new process for its empty ring.
const char* const kRecordingSwitches[] = {
    "GBAVANTRO_RUNTIME_TRACE",           "GBAVANTRO_TRACE_ON_DISPATCH_MISS",
    "GBAVANTRO_ABORT_ON_BIOS_WRITE",     "GBAVANTRO_ABORT_ON_MEM_WRITE_ADDR",
    "GBAVANTRO_ABORT_ON_MEM_READ_HIGH",  "GBAVANTRO_ABORT_AFTER_BRANCHES",
    "GBAVANTRO_ABORT_ON_BRANCH_PC",      "GBAVANTRO_INSN_TRACE"};

// Each case starts with recording on and no other switch set, and leaves the switches, the ring
// and the symbol tables as it found them.
class TraceRing : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list includes GBAVANTRO_RUNTIME_TRACE, so the direct setenv below is also undone when
    // these guards are destroyed.
    for (const char* name : kRecordingSwitches) switches_.emplace_back(name, nullptr);
    setenv("GBAVANTRO_RUNTIME_TRACE", "1", 1);
    runtime_trace_reset();
  }
  void TearDown() override {
    // The guards go first, so that the reset that follows reads the restored environment and not
    // the test's own switches.
    switches_.clear();
    runtime_trace_reset();
    gba_symbol_register_cart(nullptr, 0);
    gba_data_symbol_register_cart(nullptr, 0);
  }

 private:
  // A deque builds its elements in place and does not move them as it grows, so the guards need
  // not be movable.
  std::deque<ScopedEnv> switches_;
};

TEST_F(TraceRing, SwitchesDecideRecordingAtReset) {
  setenv("GBAVANTRO_RUNTIME_TRACE", "0", 1);
  runtime_trace_reset();
  // With recording off the call returns 0 and stores nothing, which the empty copy below confirms.
  EXPECT_EQ(runtime_trace_event(RUNTIME_TRACE_DISPATCH, 1, 2, 3, 4), 0);
  RuntimeTraceEntry e[1];
  EXPECT_EQ(runtime_trace_copy_recent(e, 1), 0u);

  setenv("GBAVANTRO_ABORT_ON_BRANCH_PC", "", 1);  // armed, even empty: needs the events
  runtime_trace_reset();
  // GBAVANTRO_RUNTIME_TRACE is still "0" here, so it is the armed branch switch that turned
  // recording on.
  EXPECT_EQ(g_runtime_trace_enabled, 1);
  unsetenv("GBAVANTRO_ABORT_ON_BRANCH_PC");

  setenv("GBAVANTRO_INSN_TRACE", "1", 1);
  runtime_trace_reset();
  EXPECT_EQ(g_runtime_insn_trace, 1);
  setenv("GBAVANTRO_INSN_TRACE", "0", 1);
  runtime_trace_reset();
  EXPECT_EQ(g_runtime_insn_trace, 0);
}

TEST_F(TraceRing, KeepsTheNewest4096AndDumpsTheNewest) {
  // The pc equals the sequence number, so a slot holding the wrong event shows up in either field.
  for (uint32_t i = 1; i <= 5000; ++i) runtime_trace_event(RUNTIME_TRACE_BRANCH, i, i + 1, 0, 0);
  // Ten entries more than the ring can hold, to show that the copy stops at what is stored and not
  // at the caller's limit.
  static RuntimeTraceEntry all[RUNTIME_TRACE_RING_SIZE + 10];
  ASSERT_EQ(runtime_trace_copy_recent(all, RUNTIME_TRACE_RING_SIZE + 10), RUNTIME_TRACE_RING_SIZE);
  // Copies run from oldest to newest. 5000 events in 4096 slots lose the first 904, so the oldest
  // survivor is 905.
  EXPECT_EQ(all[0].seq, 905u);
  EXPECT_EQ(all[RUNTIME_TRACE_RING_SIZE - 1].seq, 5000u);
  EXPECT_EQ(all[0].pc, 905u);
  RuntimeTraceEntry two[2];
  ASSERT_EQ(runtime_trace_copy_recent(two, 2), 2u);
  EXPECT_EQ(two[0].seq, 4999u);
  EXPECT_EQ(runtime_trace_copy_recent(nullptr, 2), 0u);
  EXPECT_EQ(runtime_trace_copy_recent(two, 0), 0u);

  ::testing::internal::CaptureStderr();
  runtime_trace_dump_recent(10);
  const std::string dump = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dump.find("runtime_trace: last 10 event(s)\n"), 0u);
  // The last ten are 4991 to 5000. The space after the number keeps the search from matching a
  // longer one.
  EXPECT_NE(dump.find("#4991 "), std::string::npos);
  EXPECT_NE(dump.find("#5000 "), std::string::npos);
  EXPECT_EQ(dump.find("#4990 "), std::string::npos);
}

TEST_F(TraceRing, RecordsTheMachineStateAndPrintsItWithSymbols) {
  static const GbaSymbolEntry functions[] = {{0x08000100u, 0, "gf_tfunc_08000100"}};
  static const GbaSymbolEntry data[] = {{0x03000010u, 8, "race_state"}};
  gba_symbol_register_cart(functions, 1);
  gba_data_symbol_register_cart(data, 1);
  // Each register holds 0xA0 plus its index, so a swapped column in the dump is visible: R5 is
  // 0xA5 and R13 is 0xAD.
  for (uint32_t i = 0; i < 16; ++i) g_cpu.R[i] = 0xA0u + i;
  g_cpu.cpsr = 0x6000001Fu;
  g_runtime_cycles = 123456789012ull;
  runtime_trace_event(RUNTIME_TRACE_MEM_WRITE, 0x08000104u, 0x03000014u, 0xBEEFu, 2);
  // The pc lies far past the one function but still gets its name, with offset 0x09000000 -
  // 0x08000100 = 0xFFFF00. The data address is beyond the 8 bytes of race_state, so it prints
  // without a symbol.
  runtime_trace_event(RUNTIME_TRACE_CALL, 0x09000000u, 0x03000100u, 1, 1);
  // A kind with no name of its own must print as "unknown" instead of failing.
  runtime_trace_event(99, 0, 0, 0, 0);
  RuntimeTraceEntry e[3];
  ASSERT_EQ(runtime_trace_copy_recent(e, 3), 3u);
  // The value does not fit in 32 bits, so a truncated cycle field would fail here.
  EXPECT_EQ(e[0].cycles, 123456789012ull);
  EXPECT_EQ(e[0].r5, 0xA5u);
  EXPECT_EQ(e[0].r13, 0xADu);

  ::testing::internal::CaptureStderr();
  runtime_trace_dump_recent(3);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "runtime_trace: last 3 event(s)\n"
            "  #1 mem_w    pc=0x08000104 <gf_tfunc_08000100+0x4> cpsr=0x6000001F addr=0x03000014 <race_state+0x4> "
            "value=0x0000BEEF aux=0x2 r0=0x000000A0 r1=0x000000A1 r2=0x000000A2 r3=0x000000A3 r4=0x000000A4 "
            "r5=0x000000A5 r12=0x000000AC sp=0x000000AD lr=0x000000AE\n"
            "  #2 call     pc=0x09000000 <gf_tfunc_08000100+0xFFFF00> cpsr=0x6000001F addr=0x03000100 "
            "value=0x00000001 aux=0x1 r0=0x000000A0 r1=0x000000A1 r2=0x000000A2 r3=0x000000A3 r4=0x000000A4 "
            "r5=0x000000A5 r12=0x000000AC sp=0x000000AD lr=0x000000AE\n"
            "  #3 unknown  pc=0x00000000 cpsr=0x6000001F addr=0x00000000 value=0x00000000 aux=0x0 r0=0x000000A0 "
            "r1=0x000000A1 r2=0x000000A2 r3=0x000000A3 r4=0x000000A4 r5=0x000000A5 r12=0x000000AC sp=0x000000AD "
            "lr=0x000000AE\n");
  gba_symbol_register_cart(nullptr, 0);
  gba_data_symbol_register_cart(nullptr, 0);
}

TEST_F(TraceRing, ResetEmptiesTheRingAndTheClock) {
  runtime_trace_event(RUNTIME_TRACE_SWI, 1, 2, 3, 4);
  g_runtime_cycles = 99;
  runtime_trace_reset();
  EXPECT_EQ(g_runtime_cycles, 0u);
  RuntimeTraceEntry e[2];
  EXPECT_EQ(runtime_trace_copy_recent(e, 2), 0u);
  runtime_trace_event(RUNTIME_TRACE_SWI, 1, 2, 3, 4);
  ASSERT_EQ(runtime_trace_copy_recent(e, 2), 1u);
  EXPECT_EQ(e[0].seq, 1u) << "numbering starts again";

  // Clears the flag directly, because a reset would also empty the ring that the dump has to
  // print.
  g_runtime_trace_enabled = 0;
  ::testing::internal::CaptureStderr();
  runtime_trace_dump_recent(5);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("last 1 event(s)\n  #1 swi"), std::string::npos)
      << "the dump works with recording off";
}

}  // namespace

namespace {

// In a fresh process: the dump must show an empty ring, whatever earlier cases recorded.
TEST(CodegenGap, UnimplementedOpStopsWithTheRecentTrace) {
  // The threadsafe style runs the binary again for the child. A plain fork would inherit events
  // recorded by earlier tests, and the expected "last 0 event" would not match.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(runtime_unimplemented_op("reg-shift RRX", 0x08001234u),
               "runtime_arm: unimplemented op reg-shift RRX at pc=0x08001234 \\(a CODEGEN gap, not a dispatch miss "
               "\xE2\x80\x94 NOT self-healed\\)\\. Add the lowering in src/armv4t/arm_codegen\\.\n"
               "runtime_trace: last 0 event");
  // A null operation name is printed as "(null)".
  EXPECT_DEATH(runtime_unimplemented_op(nullptr, 0), "unimplemented op \\(null\\) at pc=0x00000000");
}

}  // namespace
