// Whole cartridges on the runtime, interpreted instruction by instruction, booted either through
// our BIOS or with the high-level calls and the intro skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "carts/irq_counts.h"

#define IDLE_POLL_FRAMES 60u  // as the short cartridge is built
#include "carts/idle_poll.h"
#include "runtime/machine/idle_elision.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_harness.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint64_t kCyclesPerFrame = 280896;

std::vector<std::uint8_t> cartridge(const char* name) {
  return read_binary(std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba");
}
std::vector<std::uint8_t> our_bios() { return read_binary(std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin"); }

template <typename Block>
Block read_block(const MachineHarness& m) {
  Block b{};
  auto* words = reinterpret_cast<std::uint32_t*>(&b);
  for (std::size_t i = 0; i < sizeof(Block) / 4; ++i) words[i] = m.ewram_word(static_cast<std::uint32_t>(i * 4));
  return b;
}

IrqCountsResult run_irq_counts(BootMode mode) {
  MachineHarness m(cartridge("irq_counts"), our_bios(), mode);
  EXPECT_TRUE(m.run_until_word(offsetof(IrqCountsResult, magic), IRQ_COUNTS_MAGIC));
  // The clock and the devices never drift apart: once the pending cycles are applied, the
  // picture processor stands exactly where the clock says.
  runtime_mmio_catch_up();
  EXPECT_EQ(g_runtime_cycles, m.device_cycles());
  EXPECT_GE(m.ppu().frame_count, IRQ_COUNTS_START_FRAME + IRQ_COUNTS_FRAMES - 1);
  return read_block<IrqCountsResult>(m);
}

void expect_window_counts(const IrqCountsResult& r) {
  const std::uint32_t n = IRQ_COUNTS_FRAMES;
  EXPECT_EQ(r.window.vblank, n);
  // HBlank is raised on every line, VBlank lines included; 160 of them are visible lines.
  EXPECT_EQ(r.window.hblank, 228 * n);
  EXPECT_EQ(r.window.hblank_visible, 160 * n);
  EXPECT_EQ(r.window.vcount, n);
  const std::uint64_t timer_period = (0x10000 - IRQ_COUNTS_TIMER_RELOAD) * 64ull;
  EXPECT_EQ(r.window.timer, n * kCyclesPerFrame / timer_period);
  EXPECT_EQ(r.div_quotient, -142);
  EXPECT_EQ(r.div_remainder, -6);
  EXPECT_EQ(r.div_magnitude, 142u);
  EXPECT_EQ(r.sqrt_result, 1000u);
}

TEST(CartridgeRun, InterruptCountsThroughOurBios) {
  expect_window_counts(run_irq_counts(BootMode::kBiosReset));
}

TEST(CartridgeRun, InterruptCountsWithHighLevelCalls) {
  expect_window_counts(run_irq_counts(BootMode::kHighLevelSkip));
}

TEST(CartridgeRun, BothBiosModesEndWithTheSameResultBlock) {
  const IrqCountsResult a = run_irq_counts(BootMode::kBiosReset);
  const IrqCountsResult b = run_irq_counts(BootMode::kHighLevelSkip);
  const auto* wa = reinterpret_cast<const std::uint32_t*>(&a);
  const auto* wb = reinterpret_cast<const std::uint32_t*>(&b);
  for (std::size_t i = 0; i < sizeof a / 4; ++i) EXPECT_EQ(wa[i], wb[i]) << "word " << i;
}

TEST(CartridgeRun, VBlankInterruptsAreOneFrameApart) {
  MachineHarness m(cartridge("irq_counts"), our_bios(), BootMode::kBiosReset);
  ASSERT_TRUE(m.run_until_word(offsetof(IrqCountsResult, magic), IRQ_COUNTS_MAGIC));
  std::vector<IrqLogEntry> log(runtime_irq_log_count());
  log.resize(runtime_irq_log_copy_recent(log.data(), static_cast<std::uint32_t>(log.size())));
  std::vector<std::uint64_t> vblank_entries;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // The log is process-wide: this run's entries follow the clock reset at its boot.
    if (i > 0 && log[i].cycles < log[i - 1].cycles) vblank_entries.clear();
    if (log[i].src & 1u) vblank_entries.push_back(log[i].cycles);
  }
  ASSERT_GE(vblank_entries.size(), IRQ_COUNTS_START_FRAME + IRQ_COUNTS_FRAMES);
  // One entry per frame; what the guest was doing when VBlank came moves the entry by a few
  // cycles at most (the instruction in flight, the wake-up from HALT).
  constexpr std::int64_t kEntryJitter = 64;
  for (std::size_t i = 1; i < vblank_entries.size(); ++i) {
    const auto d = static_cast<std::int64_t>(vblank_entries[i] - vblank_entries[i - 1]);
    EXPECT_LE(std::llabs(d - static_cast<std::int64_t>(kCyclesPerFrame)), kEntryJitter) << "entry " << i;
  }
}

TEST(CartridgeRun, OurBiosAndTheHighLevelCallsAgree) {
  constexpr std::uint32_t kMagic = 0x4C4C4143u;
  constexpr std::uint32_t kWords = 160;
  auto run = [](BootMode mode) {
    MachineHarness m(cartridge("bios_calls"), our_bios(), mode);
    EXPECT_TRUE(m.run_until_word(0, kMagic));
    std::vector<std::uint32_t> words(kWords);
    for (std::uint32_t i = 0; i < kWords; ++i) words[i] = m.ewram_word(4 * i);
    return words;
  };
  const std::vector<std::uint32_t> ours = run(BootMode::kBiosReset);
  const std::vector<std::uint32_t> high_level = run(BootMode::kHighLevelSkip);
  for (std::uint32_t i = 0; i < kWords; ++i) EXPECT_EQ(ours[i], high_level[i]) << "word " << i;
  EXPECT_EQ(ours[1], static_cast<std::uint32_t>(-142));  // 1000 / -7
  EXPECT_EQ(ours[2], 6u);
  EXPECT_EQ(ours[16], 0u);          // Sqrt(0)
  EXPECT_EQ(ours[18], 65535u);      // Sqrt(65535^2)
  // LZ77 to work RAM: source and destination advanced, "ABCABCABCABCXY" written.
  const std::vector<std::uint32_t> lz77(ours.begin() + 103, ours.begin() + 110);
  EXPECT_EQ(lz77, (std::vector<std::uint32_t>{12, 14, 0, 0x41434241u, 0x42414342u, 0x43424143u, 0xEEEE5958u}));
  const auto end = std::find(ours.begin(), ours.end(), 0xC0FFEEu);
  ASSERT_NE(end, ours.end());
  EXPECT_EQ(*(end - 2), 0u);  // palette cleared by RegisterRamReset
  EXPECT_EQ(*(end - 1), 0u);  // OAM cleared
}

IdlePollResult run_idle_poll(bool elision, IdleElisionStats* stats) {
  idle_elision_set_enabled(elision);
  set_mark_idle_backedges(true);
  MachineHarness m(cartridge("idle_poll_short"), our_bios(), BootMode::kHighLevelSkip);
  EXPECT_TRUE(m.run_until_word(offsetof(IdlePollResult, magic), IDLE_POLL_MAGIC, 2'000'000'000));
  runtime_mmio_catch_up();
  EXPECT_EQ(g_runtime_cycles, m.device_cycles());
  if (stats != nullptr) *stats = idle_elision_stats();
  set_mark_idle_backedges(false);
  return read_block<IdlePollResult>(m);
}

TEST(CartridgeRun, IdleElisionSkipsPollingLoopsWithoutChangingTheResult) {
  IdleElisionStats on{};
  const IdlePollResult with = run_idle_poll(true, &on);
  const std::uint64_t cycles_with = g_runtime_cycles;
  const IdlePollResult without = run_idle_poll(false, nullptr);
  EXPECT_EQ(0, std::memcmp(&with, &without, sizeof with));
  EXPECT_EQ(with.frames, IDLE_POLL_FRAMES);
  EXPECT_EQ(with.vcount_seen, 160u);
  EXPECT_GT(on.skip_ops, 0u);
  EXPECT_GT(on.skipped_iters, 100u * IDLE_POLL_FRAMES);
  EXPECT_GT(g_vcount_spin_progress, 0u);
  EXPECT_EQ(cycles_with, g_runtime_cycles);  // the same guest time, whichever way it passed
}

}  // namespace
}  // namespace gbavantro::testing
