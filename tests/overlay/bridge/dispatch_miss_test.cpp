// The dispatch-miss path: records, notices, the strict mode, trace dumps on a miss and the
// one-time RAM dumps. Misses are made through the dispatcher; each missed address holds a
// `bx lr` (or code that runs into a dispatch row), so the bridge comes back at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "overlay/bridge/support/bridge_family.h"
#include "overlay/bridge/support/bridge_machine.h"
#include "support/fresh_process.h"
#include "support/scoped_env.h"
#include "overlay/self_heal/self_heal_records.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"
#include "support/temp_dir.h"

namespace {

using namespace bridge_test;
using gbavantro::testing::in_fresh_process;
using gbavantro::testing::ScopedEnv;
namespace fam = bridge_family;
using gbavantro::self_heal_snapshot;

constexpr const char* kGeneralNotice = "self_heal: missing static coverage detected";
constexpr std::uint32_t kEwram = 0x02000000;

// Matches may overlap, because the search moves on by one character: "aa" is found twice in "aaa".
// An empty search text would give the length plus one.
std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Gives each case a machine of its own with LR at a translated stop, so that a missed `bx lr`
// leads straight back to translated code.
class DispatchMissTest : public ::testing::Test {
 protected:
  // An empty event ring before and after: the strict stop prints the ring, and the trace cases
  // fill it.
  DispatchMissTest() {
    // The machine member is constructed before this body runs, so this LR stands whatever its
    // constructor put in the registers.
    g_cpu.R[14] = fam::kArmStop;
    runtime_trace_reset();
  }
  ~DispatchMissTest() override { runtime_trace_reset(); }

  // A routine that returns at once, in ARM state.
  void returning_routine(std::uint32_t address) { machine.put_arm(address, {arm::kBxLr}); }

  // Sets state and LR anew before each dispatch, so cases can make several misses in a row: the
  // target is taken as ARM code and its `bx lr` lands on the stop, whatever ran before.
  void miss_arm(std::uint32_t target) {
    g_cpu.cpsr &= ~CPSR_T_BIT;
    g_cpu.R[14] = fam::kArmStop;
    runtime_dispatch(target);
  }

  BridgeMachine machine;
};

TEST_F(DispatchMissTest, OddTargetIsRecordedAtTheEvenAddressInTheCpsrState) {
  returning_routine(kRomBase);
  runtime_dispatch(kRomBase | 1u);  // CPSR says ARM: bit 0 of the target does not decide
  const auto snap = self_heal_snapshot();
  // Fatal on a wrong count, since the lines below index the first record.
  ASSERT_EQ(snap.misses.size(), 1u);
  EXPECT_EQ(snap.misses[0].pc, kRomBase);
  EXPECT_FALSE(snap.misses[0].thumb);
  EXPECT_EQ(snap.misses[0].bridged, 1u);
  EXPECT_EQ(g_cpu.R[15], fam::kArmStop) << "bridged back to translated code";
}

// The general notice comes once per process, at its first miss: this case and the next run in a
// process of their own, where no earlier case has missed.
TEST_F(DispatchMissTest, RepeatedMissOnlyCounts) {
  in_fresh_process([&] {
    returning_routine(kRomBase);
    ::testing::internal::CaptureStderr();
    miss_arm(kRomBase);
    const std::string first = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    miss_arm(kRomBase);
    miss_arm(kRomBase);
    const std::string later = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_of(first, kGeneralNotice), 1u);
    // Without the verbose switch a repeat prints nothing at all, neither the general notice nor
    // one for the address.
    EXPECT_EQ(later, "");
    const auto snap = self_heal_snapshot();
    ASSERT_EQ(snap.misses.size(), 1u);
    // One miss in the first capture and two in the second make three bridged runs on a single
    // record.
    EXPECT_EQ(snap.misses[0].bridged, 3u);
  });
}

TEST_F(DispatchMissTest, OneRecordPerAddressWhateverTheState) {
  // The ARM word E1A00000 (mov r0, r0) starts with the Thumb halfword 0000 (lsls r0, r0, #0);
  // either way the next instruction has a dispatch row in that state.
  machine.put_arm(fam::kBothStateSite, {arm::kNop});
  // The bridge runs the one instruction and stops at the row behind it; LR is not used here.
  miss_arm(fam::kBothStateSite);
  EXPECT_EQ(g_cpu.R[15], fam::kBothStateArmRow);
  g_cpu.cpsr |= CPSR_T_BIT;
  runtime_dispatch(fam::kBothStateSite);
  EXPECT_EQ(g_cpu.R[15], fam::kBothStateThumbRow);
  const auto snap = self_heal_snapshot();
  ASSERT_EQ(snap.misses.size(), 1u);
  // The ARM miss came first, yet the flag says Thumb: the record keeps the state of the latest
  // miss, while the count adds up both states.
  EXPECT_TRUE(snap.misses[0].thumb);
  EXPECT_EQ(snap.misses[0].bridged, 2u);
}

TEST_F(DispatchMissTest, NoticesOncePerProcessOrOncePerAddressWhenVerbose) {
  in_fresh_process([&] {
    constexpr std::uint32_t kBiosRoutine = 0x100;
    // With this symbol the notice for 0x08000040 says "near gf_main+0x40"; the BIOS address 0x100
    // gets no such part.
    const GbaSymbolEntry symbols[] = {{kRomBase, 0x100, "gf_main"}};
    gba_symbol_register_cart(symbols, 1);
    returning_routine(kRomBase + 0x10);
    returning_routine(kRomBase + 0x20);
    returning_routine(kRomBase + 0x40);
    returning_routine(kBiosRoutine);

    ::testing::internal::CaptureStderr();
    miss_arm(kRomBase + 0x10);
    miss_arm(kRomBase + 0x20);
    const std::string quiet = ::testing::internal::GetCapturedStderr();
    // No overlays on this machine: the notice does not claim that anything heals.
    EXPECT_EQ(quiet,
              "self_heal: missing static coverage detected; the interpreter runs the missed code (run-time compiling "
              "is off). Set GBAVANTRO_SELFHEAL_VERBOSE=1 for per-PC diagnostics.\n");

    // Set only after two quiet misses, so the switch must take effect in the middle of a process.
    const ScopedEnv verbose("GBAVANTRO_SELFHEAL_VERBOSE", "1");
    ::testing::internal::CaptureStderr();
    miss_arm(kRomBase + 0x10);  // not the first miss here: nothing
    miss_arm(kRomBase + 0x40);
    miss_arm(kBiosRoutine);
    miss_arm(kBiosRoutine);
    const std::string loud = ::testing::internal::GetCapturedStderr();
    // The whole text is compared, so the general notice must not come again. Two new addresses
    // give two lines each, and the second miss of the BIOS routine gives none. LR=0x08000100 is
    // the stop that miss_arm sets.
    EXPECT_EQ(loud,
              "runtime_arm: SELF-HEAL dispatch miss for pc=0x08000040 <near gf_main+0x40> (arm) - no generated "
              "function; bridging through the interpreter and recording for a TOML proposal (Stage-1 self-healing; "
              "NOT fully static). Build again with the exit proposal (GBAVANTRO_MISS_FRAG) as -DGBAVANTRO_GEN_CONFIG.\n"
              "runtime_arm: SELF-HEAL bridge entered at top level (empty call-return stack) for pc=0x08000040; "
              "LR=0x08000100 (fallback stop) - will heal to the next static entry. [logged once/PC; see exit "
              "miss-report for counts]\n"
              "runtime_arm: SELF-HEAL dispatch miss for pc=0x00000100 (arm) - no generated function; bridging "
              "through the interpreter and recording for a TOML proposal (Stage-1 self-healing; NOT fully static). "
              "Build again with the exit proposal (GBAVANTRO_MISS_FRAG) as -DGBAVANTRO_GEN_CONFIG.\n"
              "runtime_arm: SELF-HEAL bridge entered at top level (empty call-return stack) for pc=0x00000100; "
              "LR=0x08000100 (fallback stop) - will heal to the next static entry. [logged once/PC; see exit "
              "miss-report for counts]\n");
    // The symbol table is a local array, so it is unregistered before it goes out of scope.
    gba_symbol_register_cart(nullptr, 0);
  });
}

struct StrictCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* value;
  bool aborts;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StrictStaticTest : public DispatchMissTest, public ::testing::WithParamInterface<StrictCase> {};

TEST_P(StrictStaticTest, StrictModeAbortsAtTheFirstMissWithoutARecord) {
  const StrictCase& c = GetParam();
  returning_routine(kRomBase);
  const ScopedEnv strict("GBAVANTRO_STRICT_STATIC", c.value);
  if (c.aborts) {
    // The pattern is anchored at both ends: the child may print only the strict line and the
    // ring's heading. "last 0 event(s)" holds because the fixture emptied the ring.
    EXPECT_DEATH(miss_arm(kRomBase),
                 "^runtime_arm: STRICT_STATIC dispatch miss for pc=0x08000000 \\(arm\\) \xE2\x80\x94 interpreter "
                 "and overlay fallback are disabled\\. Add reviewed static discovery/code-copy metadata and "
                 "regenerate\\.\nruntime_trace: last 0 event\\(s\\)\n$");
  } else {
    // With the mode off, the same miss is bridged and leaves its record.
    miss_arm(kRomBase);
    EXPECT_EQ(self_heal_snapshot().misses.size(), 1u);
  }
}

// "0yes" leaves the mode off although it is not plain "0", while "yes" turns it on without being a
// number.
INSTANTIATE_TEST_SUITE_P(Values, StrictStaticTest,
                         ::testing::Values(StrictCase{"zero", "0", false}, StrictCase{"empty", "", false},
                                           StrictCase{"leading_zero", "0yes", false},
                                           StrictCase{"one", "1", true}, StrictCase{"word", "yes", true}),
                         [](const ::testing::TestParamInfo<StrictCase>& p) { return std::string(p.param.name); });

TEST_F(DispatchMissTest, StrictModeStillWritesADueRamDumpFirst) {
  gbavantro::testing::TempDir dir;
  const std::string dump = dir.file("ewram.bin");
  returning_routine(kEwram);
  const ScopedEnv path("GBAVANTRO_MISS_EWRAM_DUMP", dump.c_str());
  const ScopedEnv strict("GBAVANTRO_STRICT_STATIC", "1");
  // The dump is written by the child before it aborts, and the file outlives it for the size check
  // below. The pattern wants the capture line directly before the strict line.
  EXPECT_DEATH(miss_arm(kEwram), "captured live EWRAM at RAM dispatch miss pc=0x02000000[^\n]*\n"
                                 "runtime_arm: STRICT_STATIC dispatch miss");
  EXPECT_EQ(std::filesystem::file_size(dump), gba::kEwramSize);
}

struct TraceCase {
  const char* name;
  const char* selector;
  // Text for the depth switch; the cases show that "0x2" is read as hex and that "0" gives the
  // same 512 events as no depth.
  const char* depth;
  std::uint32_t address;
  int dumps;  // of two first misses (address, then address + 0x10) and one repeat
  // Looked up only when dumps is above zero; with two dumps it names the earlier one.
  std::uint32_t first_dumped;
  const char* events;
};

class TraceOnMissTest : public DispatchMissTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(TraceOnMissTest, DumpsTheTraceAtTheFirstMissOfSelectedAddresses) {
  const TraceCase& c = GetParam();
  returning_routine(c.address);
  returning_routine(c.address + 0x10);
  g_runtime_trace_enabled = 1;
  // 600 events are more than the 512 expected without a depth, so that number shows a limit and
  // not merely how many were recorded.
  for (int i = 0; i < 600; ++i) runtime_trace_event(RUNTIME_TRACE_BRANCH, 0, 0, 0, 0);
  g_runtime_trace_enabled = 0;  // the bridged code adds nothing to the ring
  const ScopedEnv selector("GBAVANTRO_TRACE_ON_DISPATCH_MISS", c.selector);
  const ScopedEnv depth("GBAVANTRO_TRACE_DUMP_DEPTH", c.depth);

  ::testing::internal::CaptureStderr();
  miss_arm(c.address);
  miss_arm(c.address + 0x10);
  // A repeat must add no dump: with selector "1" the three misses give two dumps.
  miss_arm(c.address);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(err, "runtime_trace: dispatch-miss trace for pc="), static_cast<std::size_t>(c.dumps));
  if (c.dumps > 0) {
    char header[80];
    std::snprintf(header, sizeof header, "runtime_trace: dispatch-miss trace for pc=0x%08X\nruntime_trace: last %s",
                  c.first_dumped, c.events);
    EXPECT_NE(err.find(header), std::string::npos) << err.substr(0, 400);
  }
}

// Selector "1" means every address, not address 1, while "0" does mean address 0. Others are
// addresses in hex or decimal: 134217728 is 0x08000000, so only the first of the two ROM misses is
// dumped.
INSTANTIATE_TEST_SUITE_P(
    Switches, TraceOnMissTest,
    ::testing::Values(TraceCase{"unset", nullptr, nullptr, kRomBase, 0, 0, ""},
                      TraceCase{"empty", "", nullptr, kRomBase, 0, 0, ""},
                      TraceCase{"every_address", "1", nullptr, kRomBase, 2, kRomBase, "512 event(s)"},
                      TraceCase{"second_address_depth_zero", "0x08000010", "0", kRomBase, 1, kRomBase + 0x10,
                                "512 event(s)"},
                      TraceCase{"hex_address", "0x08000000", "3", kRomBase, 1, kRomBase, "3 event(s)"},
                      TraceCase{"decimal_address", "134217728", "0x2", kRomBase, 1, kRomBase, "2 event(s)"},
                      TraceCase{"zero_selects_address_zero", "0", nullptr, 0x0, 1, 0x0, "512 event(s)"}),
    [](const ::testing::TestParamInfo<TraceCase>& p) { return std::string(p.param.name); });

TEST_F(DispatchMissTest, EwramDumpRetriesAfterAFailureAndIsWrittenOnce) {
  gbavantro::testing::TempDir dir;
  // Three addresses, so that no attempt below is a repeat of an already recorded miss.
  for (std::uint32_t off : {0x00u, 0x10u, 0x20u}) returning_routine(kEwram + off);
  // A marker away from the three routines, to show that the file holds the machine's live memory.
  machine.bus().ewram[0x1234] = 0x5A;

  {
    // The folder does not exist, so the file cannot be opened. The failed attempt must not use up
    // the one dump, which the next miss has to write.
    const ScopedEnv path("GBAVANTRO_MISS_EWRAM_DUMP", dir.file("missing/folder/ewram.bin").c_str());
    ::testing::internal::CaptureStderr();
    miss_arm(kEwram);
    EXPECT_EQ(count_of(::testing::internal::GetCapturedStderr(), "captured live"), 0u);
  }
  const std::string dump = dir.file("ewram.bin");
  {
    const ScopedEnv path("GBAVANTRO_MISS_EWRAM_DUMP", dump.c_str());
    ::testing::internal::CaptureStderr();
    miss_arm(kEwram + 0x10);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "runtime_arm: captured live EWRAM at RAM dispatch miss pc=0x02000010 path=\"" + dump + "\"\n"),
              std::string::npos);
    const auto bytes = gbavantro::testing::read_bytes(dump);
    ASSERT_EQ(bytes.size(), gba::kEwramSize);
    EXPECT_EQ(bytes[0x1234], 0x5A);

    // With the file gone, a second dump would show up as a new one. Emptying the records as well
    // shows that the once-only rule does not depend on them.
    std::filesystem::remove(dump);
    gbavantro::self_heal_reset();
    miss_arm(kEwram + 0x20);
    EXPECT_FALSE(std::filesystem::exists(dump)) << "written once per process, reset or not";
  }
}

TEST_F(DispatchMissTest, IwramDumpTakesItsOwnSwitch) {
  gbavantro::testing::TempDir dir;
  constexpr std::uint32_t kIwramRoutine = 0x03000100;
  returning_routine(kIwramRoutine);
  // Both switches are set, so the missed address alone decides which memory is dumped: 0x03000100
  // lies in IWRAM, and the EWRAM file must not appear.
  const ScopedEnv ewram("GBAVANTRO_MISS_EWRAM_DUMP", dir.file("ewram.bin").c_str());
  const ScopedEnv iwram("GBAVANTRO_MISS_IWRAM_DUMP", dir.file("iwram.bin").c_str());
  miss_arm(kIwramRoutine);
  EXPECT_FALSE(std::filesystem::exists(dir.file("ewram.bin")));
  EXPECT_EQ(std::filesystem::file_size(dir.file("iwram.bin")), gba::kIwramSize);
}

TEST_F(DispatchMissTest, ResetEmptiesTheRecordsAndTheCount) {
  returning_routine(kRomBase);
  miss_arm(kRomBase);
  EXPECT_TRUE(gbavantro::self_heal_any_misses());
  // The interpreted `bx lr` already counts, so the reset below has a nonzero count to clear.
  EXPECT_GT(gbavantro::self_heal_interpreted_insns(), 0u);
  gbavantro::self_heal_reset();
  EXPECT_FALSE(gbavantro::self_heal_any_misses());
  EXPECT_EQ(gbavantro::self_heal_distinct_misses(), 0u);
  EXPECT_EQ(gbavantro::self_heal_interpreted_insns(), 0u);
}

}  // namespace
