// Halt wake-up, the high-level copy calls and the skipped intro as the console behaves: a halt
// ends on IE AND IF whatever IME and CPSR.I say, CpuFastSet moves blocks of eight words, both
// copy calls align their addresses to the unit, and the skipped intro leaves the affine
// diagonals at 1.0.
#include <gtest/gtest.h>

#include "gba/io/gba_io_regs.h"
#include "runtime/bios_hle/bios_hle.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"
#include "support/test_family.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint16_t kIrqVblank = 1;
constexpr std::uint32_t kWakeFromHaltCycles = 7;

int g_handler_runs = 0;
// Writing IF back to itself clears the bits that were set, since a 1 written there acknowledges;
// without it the same request would still be pending after the return. R14 holds the return
// address plus 4, hence the subtraction.
void acknowledge_and_return() {
  ++g_handler_runs;
  bus_write_u16(0x04000202, bus_read_u16(0x04000202));
  runtime_exception_return(g_cpu.R[14] - 4);
}

class HaltTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_irq_vector_body = &acknowledge_and_return;
    g_handler_runs = 0;
  }
  // The vector body is a global, so it is cleared here to keep this handler out of later tests.
  void TearDown() override {
    g_irq_vector_body = nullptr;
    MachineTest::TearDown();
  }
};

TEST_F(HaltTest, HaltWithImeClearEndsWhenIeAndIfMeetAndNoInterruptIsTaken) {
  bus_->io.halted = true;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  raise_irq(kIrqVblank);
  // Stored after raise_irq so that IME is 0 at the tick, whatever raise_irq wrote.
  bus_->io.store16(gba::io::IME, 0);
  runtime_tick(2);
  EXPECT_FALSE(bus_->io.halted) << "a guest polling IF after the halt must run on";
  EXPECT_EQ(g_handler_runs, 0);
  EXPECT_EQ(g_runtime_irq_from_halt, 0u);
  // The wake-up cost is added to the ticked cycles: 2 + 7 = 9.
  EXPECT_EQ(g_runtime_cycles, 2u + kWakeFromHaltCycles);
}

TEST_F(HaltTest, HaltWithCpsrIrqMaskedWakesAndTheInterruptWaitsForTheUnmask) {
  bus_->io.halted = true;
  g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_I_BIT;
  raise_irq(kIrqVblank);
  // This tick ends the halt but runs no handler, so IF is not acknowledged and the request is
  // still there for the tick after the unmask.
  runtime_tick(2);
  EXPECT_FALSE(bus_->io.halted);
  EXPECT_EQ(g_handler_runs, 0);
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  runtime_tick(2);
  EXPECT_EQ(g_handler_runs, 1);
}

TEST_F(HaltTest, HaltStaysWhileIeAndIfShareNoBit) {
  bus_->io.halted = true;
  g_cpu.cpsr = ARM_MODE_SYSTEM;
  // IE is 2 and IF is 1, so their AND is 0 and nothing ends the halt.
  bus_->io.store16(gba::io::IE, 2);
  bus_->io.request_irq(kIrqVblank);
  runtime_tick(100);
  EXPECT_TRUE(bus_->io.halted);
}

class CopyCallTest : public MachineTest {
 protected:
  // A failed ASSERT here leaves only this helper, and the calling test goes on.
  void call(std::uint32_t swi, std::uint32_t r0, std::uint32_t r1, std::uint32_t r2) {
    g_cpu.R[0] = r0;
    g_cpu.R[1] = r1;
    g_cpu.R[2] = r2;
    ASSERT_EQ(gba::bios_hle_dispatch(swi), 1);
  }
  void fill_source() {
    // Bytes run from 1 to 0x80, all distinct and nonzero, so a shifted copy or an untouched zeroed
    // destination shows.
    std::vector<std::uint8_t> bytes(0x80);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
    put_bytes(kEwram, bytes);
  }
};

constexpr std::uint32_t kCpuSet = 0x0B, kCpuFastSet = 0x0C;
constexpr std::uint32_t kFill = 1u << 24, kWide = 1u << 26;

TEST_F(CopyCallTest, CpuFastSetRoundsTheCountUpToBlocksOfEight) {
  fill_source();
  const struct {
    std::uint32_t count, words_written;
  } cases[] = {{1, 8}, {8, 8}, {9, 16}, {15, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    put_bytes(kEwram + 0x400, std::vector<std::uint8_t>(0x80, 0));
    call(kCpuFastSet, kEwram, kEwram + 0x400, c.count);
    EXPECT_EQ(get_bytes(kEwram + 0x400, 4 * c.words_written), get_bytes(kEwram, 4 * c.words_written));
    EXPECT_EQ(get_bytes(kEwram + 0x400 + 4 * c.words_written, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  }
}

TEST_F(CopyCallTest, CopyCallsAlignBothAddressesToTheirUnit) {
  fill_source();
  call(kCpuSet, kEwram + 3, kEwram + 0x202, kWide | 1);  // words: both down to a multiple of 4
  EXPECT_EQ(get_bytes(kEwram + 0x200, 4), get_bytes(kEwram, 4));
  call(kCpuSet, kEwram + 5, kEwram + 0x301, 1);  // halfwords: both down to a multiple of 2
  EXPECT_EQ(get_bytes(kEwram + 0x300, 2), get_bytes(kEwram + 4, 2));
  // Source +6 drops to +4 and destination 0x403 to 0x400. The count of 1 becomes 8 words, the last
  // at 0x400 + 7 * 4 = 0x41C.
  call(kCpuFastSet, kEwram + 6, kEwram + 0x403, kFill | 1);
  EXPECT_EQ(get_bytes(kEwram + 0x400, 4), get_bytes(kEwram + 4, 4));
  EXPECT_EQ(get_bytes(kEwram + 0x41C, 4), get_bytes(kEwram + 4, 4)) << "filled as a block of 8";
}

using BootTest = MachineTest;

TEST_F(BootTest, SkippedIntroLeavesTheAffineDiagonalsAtOne) {
  // Zeroed first, so the 0x0100 read below, 1.0 in 8.8 fixed point, can only come from the skip.
  for (std::uint32_t reg : {0x20u, 0x26u, 0x30u, 0x36u}) bus_->io.store16(reg, 0);
  gba::bios_hle_boot_skip(0x08000000);
  for (std::uint32_t reg : {0x20u, 0x26u, 0x30u, 0x36u}) EXPECT_EQ(bus_->io.load16(reg), 0x0100) << std::hex << reg;
  EXPECT_EQ(bus_->io.load16(0x22), 0);
}

}  // namespace
}  // namespace gbavantro::testing
