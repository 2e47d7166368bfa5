// Whole cartridges under the watchdog switch (GBAVANTRO_HANG_WATCHDOG=1, GBAVANTRO_HANG_SECONDS=1,
// with the trace ring and footprints on): a guest that spins gets its hang files, a guest that
// halts every frame never does. Every instruction is preceded by the yield check, as in
// translated code; the check runs the watchdog.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "carts/hang_spin.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/diagnostics/hang_watchdog.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "support/guest_stepper.h"
#include "support/machine_harness.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {

using WallClock = std::chrono::steady_clock;
constexpr auto kSpinWallLimit = std::chrono::seconds(120);
constexpr auto kHaltingRunTime = std::chrono::milliseconds(2500);
constexpr std::uint32_t kStepsBetweenLooks = 1u << 16;
constexpr std::uint32_t kChecksPerClockRead = 1u << 20;

std::vector<std::uint8_t> cartridge(const char* name) {
  return read_binary(std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba");
}
std::vector<std::uint8_t> our_bios() { return read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin"); }

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Column n (from 0) of a CSV row.
std::string column(const std::string& row, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) at = row.find(',', at) + 1;
  return row.substr(at, row.find(',', at) - at);
}

class WatchdogRun : public ::testing::Test {
 protected:
  WatchdogRun() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.path()); }
  ~WatchdogRun() override { std::filesystem::current_path(previous_); }
  bool dumped() const { return std::filesystem::exists(dir_.path() / "hang_dump.log"); }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(WatchdogRun, ASpinningGuestGetsItsThreeHangFiles) {
  MachineHarness m(cartridge("hang_spin"), our_bios(), BootMode::kHighLevelSkip);
  const auto give_up = WallClock::now() + kSpinWallLimit;
  ::testing::internal::CaptureStderr();
  while (!dumped() && WallClock::now() < give_up) {
    for (std::uint32_t i = 0; i < kStepsBetweenLooks; ++i) {
      (void)runtime_should_yield();
      step_guest_instruction();
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(dumped()) << "no dump within the time limit";
  ASSERT_EQ(m.ewram_word(offsetof(HangSpinBlock, magic)), HANG_SPIN_MAGIC);
  EXPECT_GT(m.ewram_word(offsetof(HangSpinBlock, turns)), 1000u);
  EXPECT_NE(err.find("[hang-watchdog] guest has not HALTed for several seconds"), std::string::npos);

  const auto log = lines_of(dir_.path() / "hang_dump.log");
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[0], std::string("reason=") + kHangReason);
  const std::string pc = log[1].substr(3);  // "pc=0x........"

  // The newest records are all the spin loop: a handful of addresses, the dump's pc among them.
  const auto trace = lines_of(dir_.path() / "hang_trace.csv");
  ASSERT_EQ(trace.size(), 4097u);
  EXPECT_EQ(trace[0], "seq,cycles,kind,pc,addr,value,aux,r0,r1,r2,r3,r4,r5,r12,sp,lr");
  std::set<std::string> trace_pcs;
  for (std::size_t i = 1; i < trace.size(); ++i) trace_pcs.insert(column(trace[i], 3));
  EXPECT_LE(trace_pcs.size(), 4u);

  const auto tail = lines_of(dir_.path() / "hang_fp_tail.csv");
  ASSERT_EQ(tail.size(), 16385u);
  EXPECT_EQ(tail[0], "idx,cycles,pc,cpsr,r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,sp,lr,r15");
  std::set<std::string> tail_pcs;
  for (std::size_t i = 1; i < tail.size(); ++i) tail_pcs.insert(column(tail[i], 2));
  EXPECT_LE(tail_pcs.size(), 8u);
  EXPECT_TRUE(tail_pcs.count(pc) == 1) << pc;

  // Spinning on does not write the files again.
  std::filesystem::remove(dir_.path() / "hang_dump.log");
  for (std::uint32_t i = 0; i < 2 * kChecksPerClockRead + 1; ++i) {
    (void)runtime_should_yield();
    step_guest_instruction();
  }
  EXPECT_FALSE(dumped());
}

TEST_F(WatchdogRun, AGuestThatHaltsEveryFrameIsLeftAlone) {
  MachineHarness m(cartridge("irq_counts"), our_bios(), BootMode::kBiosReset);
  const auto end = WallClock::now() + kHaltingRunTime;
  std::uint64_t frames = 0;
  while (WallClock::now() < end) {
    for (std::uint32_t i = 0; i < kStepsBetweenLooks; ++i) {
      // The check after the halting instruction is the one that sees the guest halted.
      const bool yield = runtime_should_yield();
      if (m.bus().io.halted) {
        // The run loop's halted stretch: device time passes until an interrupt wakes the guest.
        runtime_tick(std::min(machine::device_horizon(&m.bus(), &m.ppu()), gba::kCyclesPerFrame));
        continue;
      }
      if (yield) continue;  // a VBlank for the run loop
      step_guest_instruction();
    }
    frames = m.ppu().frame_count;
  }
  EXPECT_GT(frames, 2u);
  EXPECT_FALSE(dumped());
}

}  // namespace
}  // namespace gbavantro::testing
