// The bus functions: catch-up before I/O, the disturbance counter, BIOS protection inputs, the
// read override and high-read tracing.
#include <gtest/gtest.h>

#include "gba/io/gba_io_regs.h"
#include "runtime/machine/machine_clock.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

using BusBridgeTest = MachineTest;

// Turns the PPU's position into cycles since the top of the frame: a line lasts 308 dots of 4
// cycles, or 1232. It matches the global clock only within the first frame, which is enough for
// these short tests.
std::uint32_t ppu_cycles(const gba::GbaPpu& p) { return p.line * 1232 + p.dot * 4 + p.cycle_remainder; }

TEST_F(BusBridgeTest, IoReadSeesTheMachineAtTheCurrentCycle) {
  // The first tick brings the devices up to date at cycle 1. The next one fits the budget it
  // leaves, so its 40 cycles are only noted as pending.
  runtime_tick(1);
  runtime_tick(40);  // well inside the budget: the devices lag by 40 cycles
  EXPECT_EQ(ppu_cycles(*ppu_), 1u);
  bus_read_u16(0x04000006);
  // Reading an I/O register has to deliver those 40 cycles first, or the game would see a display
  // status from the past: 1 + 40 = 41.
  EXPECT_EQ(ppu_cycles(*ppu_), 41u);
  EXPECT_EQ(machine::g_pending_cycles, 0u);
}

TEST_F(BusBridgeTest, DisturbanceCounter) {
  struct Case {
    const char* what;
    void (*access)();
    std::uint64_t added;
  };
  // Reads of plain memory cannot change anything and add 0, while writes, I/O and palette reads
  // add 1. The GPIO port lies within the ROM's address range, so its addresses must be singled
  // out, in the mirror at 0x0A000000 as well.
  const Case cases[] = {
      {"EWRAM read", [] { bus_read_u32(0x02000000); }, 0},
      {"IWRAM read", [] { bus_read_u8(0x03000010); }, 0},
      {"BIOS read", [] { bus_read_u32(0x00000100); }, 0},
      {"ROM read", [] { bus_read_u16(0x08000100); }, 0},
      {"GPIO read", [] { bus_read_u16(0x080000C4); }, 1},
      {"GPIO mirror read", [] { bus_read_u8(0x0A0000C9); }, 1},
      {"palette read", [] { bus_read_u16(0x05000000); }, 1},
      {"I/O read", [] { bus_read_u16(0x04000130); }, 1},
      {"EWRAM write", [] { bus_write_u32(0x02000000, 1); }, 1},
      {"VRAM write", [] { bus_write_u16(0x06000000, 1); }, 1},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = g_idle_disturb_epoch;
    c.access();
    EXPECT_EQ(g_idle_disturb_epoch - before, c.added) << c.what;
  }
}

TEST_F(BusBridgeTest, BiosProtectionFollowsTheProgramCounter) {
  g_cpu.R[15] = 0x08000200;
  g_cpu.cpsr = ARM_MODE_SYSTEM | CPSR_T_BIT;
  // The read itself is of no interest; a bus access is what passes the program counter and the
  // Thumb bit on to the bus.
  bus_read_u32(0x02000000);
  EXPECT_FALSE(bus_->bios_readable);
  EXPECT_TRUE(bus_->cpu_thumb);
  EXPECT_EQ(bus_->cpu_pc, 0x08000200u);
  // The last byte of the 16 KiB BIOS, so this is the upper edge of the range from which the BIOS
  // may be read.
  g_cpu.R[15] = 0x3FFF;
  bus_read_u32(0x02000000);
  EXPECT_TRUE(bus_->bios_readable);
}

int g_override_calls = 0;
// Returns 1 with a value in the slot to replace the read, or 0 to let it go to memory. Matching on
// the width keeps byte and word reads of the same address out of it.
int override_read(std::uint32_t, std::uint32_t address, std::uint32_t width, std::uint32_t, std::uint32_t* slot) {
  ++g_override_calls;
  if (address != 0x02000010 || width != 2) return 0;
  *slot = 0x12345;
  return 1;
}

TEST_F(BusBridgeTest, ReadOverrideReplacesTheValueUnnarrowed) {
  g_runtime_bus_read_override = &override_read;
  // 0x12345 does not fit 16 bits and must come back whole, so the bridge may not cut an override's
  // value to the width of the access.
  EXPECT_EQ(bus_read_u16(0x02000010), 0x12345u);
  EXPECT_EQ(bus_read_u16(0x02000012), 0u);
  // The override is asked about both reads, the one it turns down included.
  EXPECT_EQ(g_override_calls, 2);
}

TEST_F(BusBridgeTest, HighReadsAreTraced) {
  g_runtime_trace_enabled = 1;
  g_cpu.R[15] = 0x08001000;
  // One byte below the traced range, which begins at 0x0E000000. If it were traced too, the count
  // below would be 2.
  bus_read_u8(0x0DFFFFFF);
  bus_read_u8(0x0E000000);
  RuntimeTraceEntry events[4];
  ASSERT_EQ(runtime_trace_copy_recent(events, 4), 1u);
  EXPECT_EQ(events[0].kind, static_cast<std::uint32_t>(RUNTIME_TRACE_MEM_READ));
  EXPECT_EQ(events[0].addr, 0x0E000000u);
  EXPECT_EQ(events[0].aux, 1u);
  EXPECT_EQ(events[0].pc, 0x08001000u);
}

TEST_F(BusBridgeTest, ImmediateDmaLandsOnTheClockBeforeTheNextInstruction) {
  for (std::uint32_t i = 0; i < 16; ++i) bus_write_u32(0x02000000 + 4 * i, i);
  runtime_tick(1);
  const std::uint64_t before = g_runtime_cycles;
  bus_write_u32(0x040000D4, 0x02000000);  // DMA3SAD
  bus_write_u32(0x040000D8, 0x02000100);  // DMA3DAD
  // Control and count share one word, so this single write sets the length and starts the
  // transfer.
  bus_write_u32(0x040000DC, (0x8400u << 16) | 16);  // enable, 32-bit, immediate, 16 units
  // The last of the 16 words lands at 0x02000100 + 4 * 15 = 0x0200013C and holds 15, so the whole
  // transfer is done by the next read.
  EXPECT_EQ(bus_read_u32(0x0200013C), 15u);
  EXPECT_GT(g_runtime_cycles, before);  // the transfer's cycles are on the clock already
  // The stolen cycles have been moved to the clock, not just added to it; left in place they could
  // be charged a second time.
  EXPECT_EQ(bus_->io.dma_stolen_cycles, 0u);
  runtime_mmio_catch_up();
  // After the catch-up the PPU agrees with the clock, so the devices have received the transfer's
  // cycles too.
  EXPECT_EQ(ppu_cycles(*ppu_), g_runtime_cycles);
}

TEST_F(BusBridgeTest, SessionWritesGoStraightToTheBus) {
  runtime_tick(1);
  runtime_tick(40);
  machine::g_session_execution = true;
  bus_write_u16(0x04000000, 0x0403);
  // The flag is global, so it is cleared before the checks to bring back the normal path.
  machine::g_session_execution = false;
  EXPECT_EQ(bus_->io.load16(gba::io::DISPCNT), 0x0403u);
  // The 40 cycles are still pending, although an ordinary I/O access would have delivered them.
  EXPECT_EQ(ppu_cycles(*ppu_), 1u);  // no catch-up
}

}  // namespace
}  // namespace gbavantro::testing
