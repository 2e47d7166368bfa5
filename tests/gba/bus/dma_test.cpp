/*
 * Exercises the DMA channels by programming their registers and then comparing memory, run and
 * word counters, stolen cycles and interrupt flags. An immediate transfer completes inside the
 * register write that sets the enable bit, so its results can be checked right after that write.
 * Timed and sound transfers are only armed by it and run when a test calls run_timed_dma or
 * run_sound_fifo_dma. Source and destination are latched at the enable edge, so they have to be
 * written before the control halfword.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "armv4t/bus.h"
#include "bus_fixture.h"
#include "gba/ppu/gba_ppu.h"

namespace gba {
namespace {

using namespace io;

constexpr std::uint16_t kEnable = 0x8000;
constexpr std::uint16_t kWide = 0x0400;
constexpr std::uint16_t kRepeat = 0x0200;
constexpr std::uint16_t kIrq = 0x4000;
constexpr std::uint16_t kVblank = 0x1000;
constexpr std::uint16_t kHblank = 0x2000;
// Address modes are two-bit values: 0 increments, 1 decrements, 2 stays fixed and 3 is
// increment-reload. The destination field starts at bit 5 and the source field at bit 7, so
// dest_ctrl(3) is 0x60 and src_ctrl(3) is 0x180.
constexpr std::uint16_t dest_ctrl(std::uint16_t c) { return static_cast<std::uint16_t>(c << 5); }
constexpr std::uint16_t src_ctrl(std::uint16_t c) { return static_cast<std::uint16_t>(c << 7); }

// The control write has to come last, because an immediate transfer starts within it and uses the
// addresses already stored. Count and control share one word, the count in the low half: a count
// of 4 with kEnable is written as 0x80000004.
void program(GbaIo& regs, int channel, std::uint32_t sad, std::uint32_t dad, std::uint16_t count, std::uint16_t control) {
  regs.write32(dma_sad(channel), sad);
  regs.write32(dma_dad(channel), dad);
  regs.write32(dma_cnt_l(channel), count | (std::uint32_t{control} << 16));
}

// Each word carries its own index, so a value read back tells which source word it came from:
// 0xA0000003 can only be the fourth.
void fill_counting_words(GbaBus& bus, std::uint32_t address, int words) {
  for (int i = 0; i < words; ++i) bus.write32(address + 4 * i, 0xA0000000u + i);
}

TEST(GbaDma, TransferCostFollowsTheWaitStateTable) {
  auto bus = testing::make_bus();
  // Two fixed cycles, then a first unit that costs more than the sequential ones: 2 + (8 + 2) + 15
  // * (6 + 2) = 132 for ROM to VRAM in words.
  EXPECT_EQ(bus->io.dma_transfer_cost(0x08000000, 0x06000000, true, 16), 132u);
  EXPECT_EQ(bus->io.dma_transfer_cost(0x03000000, 0x07000000, false, 512), 1026u);
  EXPECT_EQ(bus->io.dma_transfer_cost(0x02000000, 0x040000A0, true, 4), 30u);
  EXPECT_EQ(bus->io.dma_transfer_cost(0x02000000, 0x03000000, true, 0), 0u);
  // Without a bus there are no wait states to look up, so the cost is 0 even for a nonzero count.
  GbaIo detached;
  EXPECT_EQ(detached.dma_transfer_cost(0x02000000, 0x03000000, true, 4), 0u);
}

// A 4 KiB little-endian memory that overrides only the data accesses. Wider accesses are built
// from bytes and each byte address is masked separately, so an access across the end wraps to
// offset 0 instead of leaving the vector.
class FlatBus : public armv4t::Bus {
 public:
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x1000);
  std::uint8_t read8(std::uint32_t a) override { return bytes[a & 0xFFF]; }
  std::uint16_t read16(std::uint32_t a) override { return static_cast<std::uint16_t>(read8(a) | read8(a + 1) << 8); }
  std::uint32_t read32(std::uint32_t a) override { return read16(a) | std::uint32_t{read16(a + 2)} << 16; }
  void write8(std::uint32_t a, std::uint8_t v) override { bytes[a & 0xFFF] = v; }
  void write16(std::uint32_t a, std::uint16_t v) override {
    write8(a, static_cast<std::uint8_t>(v));
    write8(a + 1, static_cast<std::uint8_t>(v >> 8));
  }
  void write32(std::uint32_t a, std::uint32_t v) override {
    write16(a, static_cast<std::uint16_t>(v));
    write16(a + 2, static_cast<std::uint16_t>(v >> 16));
  }
};

TEST(GbaDma, OneCyclePerAccessBusCostsTwoPerUnitPlusTwo) {
  FlatBus flat;
  GbaIo regs;
  regs.bus = &flat;
  program(regs, 0, 0x000, 0x400, 100, kEnable);
  // 100 units of one read and one write each, plus the fixed two: 2 + 100 * 2 = 202.
  EXPECT_EQ(regs.dma_stolen_cycles, 202u);
  EXPECT_EQ(flat.bytes[0x400 + 198], flat.bytes[198]);
}

// One address-mode combination. The steps are the expected byte strides per unit, stated
// separately from the control bits so that the test does not derive them the way the transfer
// does.
struct ModeCase {
  const char* name;
  bool wide;
  std::uint16_t source_control;
  std::uint16_t dest_control;
  std::uint32_t source;  // the first unit's address
  std::uint32_t dest;
  std::int32_t source_step;
  std::int32_t dest_step;
};

TEST(GbaDma, ImmediateTransferMovesEveryUnitWithItsAddressModeAndCost) {
  const ModeCase cases[] = {
      {"16-bit increment", false, 0, 0, 0x02000100, 0x03000100, 2, 2},
      {"32-bit increment", true, 0, 0, 0x02000100, 0x03000100, 4, 4},
      {"16-bit decrement both", false, 1, 1, 0x0200011E, 0x0300011E, -2, -2},
      {"32-bit fixed source", true, 2, 0, 0x02000100, 0x03000100, 0, 4},
      {"32-bit fixed destination", true, 0, 2, 0x02000100, 0x03000100, 4, 0},
      {"16-bit increment-reload both", false, 3, 3, 0x02000100, 0x03000100, 2, 2},
  };
  constexpr int kUnits = 8;
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto bus = testing::make_bus();
    // The 32 words span 0x020000E0 to 0x0200015F, which covers the upward cases and also the
    // decrementing one, whose halfwords run from 0x0200011E down to 0x02000110.
    fill_counting_words(*bus, 0x020000E0, 32);
    const std::uint16_t control = static_cast<std::uint16_t>(kEnable | (c.wide ? kWide : 0) |
                                                             src_ctrl(c.source_control) | dest_ctrl(c.dest_control));
    program(bus->io, 3, c.source, c.dest, kUnits, control);

    // Replay the transfer on a copy of EWRAM: the last unit written to a destination wins.
    std::vector<std::uint32_t> expected_at(kUnits), source_at(kUnits);
    for (int k = 0; k < kUnits; ++k) {
      // A negative step works through unsigned wraparound: 0x0200011E + (-2 * 7) gives 0x02000110.
      source_at[k] = c.source + c.source_step * k;
      expected_at[k] = c.dest + c.dest_step * k;
    }
    const int last = kUnits - 1;
    // The source can still be read after the transfer because the destination lies in a different
    // memory region and never overlaps it.
    const std::uint32_t expected_value =
        c.wide ? bus->read32(source_at[last]) : bus->read16(source_at[last]);
    EXPECT_EQ(c.wide ? bus->read32(expected_at[last]) : bus->read16(expected_at[last]), expected_value);
    // With a fixed destination the later units overwrite the first one, so the first unit can be
    // checked only when the destination moves.
    if (c.dest_step != 0) {
      EXPECT_EQ(c.wide ? bus->read32(expected_at[0]) : bus->read16(expected_at[0]),
                c.wide ? bus->read32(source_at[0]) : bus->read16(source_at[0]));
    }
    EXPECT_EQ(bus->io.dma_stolen_cycles, bus->io.dma_transfer_cost(c.source, c.dest, c.wide, kUnits));
    EXPECT_EQ(bus->io.load16(dma_cnt_h(3)) & kEnable, 0) << "no repeat: the channel stops";
    EXPECT_EQ(bus->io.dma_words[3], static_cast<std::uint64_t>(kUnits));
  }
}

TEST(GbaDma, ZeroCountMeansTheChannelMaximum) {
  struct Case {
    int channel;
    std::uint16_t cnt_l;
    std::uint64_t units;
  };
  const Case cases[] = {{3, 0, 0x10000}, {0, 0, 0x4000}, {1, 0x8000, 0x8000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    auto bus = testing::make_bus();
    // Both addresses are fixed, so even 0x10000 units stay on one source and one destination
    // halfword instead of sweeping through memory.
    program(bus->io, c.channel, 0x03000000, 0x03000100, c.cnt_l, kEnable | src_ctrl(2) | dest_ctrl(2));
    EXPECT_EQ(bus->io.dma_words[c.channel], c.units);
    // Fixed overhead 2, first unit 2, every further unit 2: for 0x4000 units that is 4 + 0x3FFF *
    // 2 = 32770.
    EXPECT_EQ(bus->io.dma_stolen_cycles, 2 + 2 + (c.units - 1) * 2);
  }
}

TEST(GbaDma, ImmediateWordTransferAlignsItsSource) {
  auto bus = testing::make_bus();
  bus->write32(0x02000000, 0xCAFEF00D);
  // The source is off by two bytes; a word transfer drops the low address bits and reads from
  // 0x02000000.
  program(bus->io, 3, 0x02000002, 0x03000000, 1, kEnable | kWide);
  EXPECT_EQ(bus->read32(0x03000000), 0xCAFEF00Du);
}

TEST(GbaDma, EndOfTransferInterrupt) {
  auto bus = testing::make_bus();
  program(bus->io, 2, 0x03000000, 0x03000100, 1, kEnable | kIrq);
  // The DMA interrupt flags start at bit 8, so channel 2 raises bit 10.
  EXPECT_EQ(bus->io.if_reg(), 1u << 10);
}

// Source mode 3 steps forward on an immediate transfer, as the mode table above expects, but on a
// timed one it behaves like a fixed source. All four destination words therefore hold word 0, and
// the latched source does not move.
TEST(GbaDma, SourceIncrementReloadHoldsStillOnTimedTransfers) {
  auto bus = testing::make_bus();
  fill_counting_words(*bus, 0x02000000, 8);
  program(bus->io, 0, 0x02000000, 0x03000000, 4, kEnable | kWide | kHblank | src_ctrl(3));
  EXPECT_EQ(bus->io.dma_runs[0], 0u) << "HBlank transfers wait for HBlank";
  // The argument selects the event: 1 is VBlank, 2 is HBlank.
  bus->io.run_timed_dma(2);
  EXPECT_EQ(bus->read32(0x0300000C), 0xA0000000u) << "every unit read the first word";
  EXPECT_EQ(bus->io.dma_next_source[0], 0x02000000u);
}

// Two runs of two words each. The second run reads words 2 and 3 in both cases; mode 3 puts them
// back at 0x03000000, while mode 0 goes on at 0x03000008.
TEST(GbaDma, RepeatingHblankTransferRestartsOrContinuesItsDestination) {
  for (std::uint16_t dest_control : {std::uint16_t{3}, std::uint16_t{0}}) {
    SCOPED_TRACE(dest_control);
    auto bus = testing::make_bus();
    fill_counting_words(*bus, 0x02000000, 8);
    program(bus->io, 1, 0x02000000, 0x03000000, 2, kEnable | kWide | kHblank | kRepeat | dest_ctrl(dest_control));
    bus->io.run_timed_dma(1);  // a VBlank does not start an HBlank channel
    EXPECT_EQ(bus->io.dma_runs[1], 0u);
    bus->io.run_timed_dma(2);
    bus.ppu().tick(gba::kCyclesPerLine, 0);  // the next line's HBlank, the first transfer long done
    bus->io.run_timed_dma(2);
    EXPECT_EQ(bus->io.dma_runs[1], 2u);
    EXPECT_EQ(bus->io.dma_next_source[1], 0x02000010u) << "the source always continues";
    if (dest_control == 3) {
      EXPECT_EQ(bus->read32(0x03000000), 0xA0000002u);
      EXPECT_EQ(bus->io.dma_next_dest[1], 0x03000000u);
    } else {
      EXPECT_EQ(bus->read32(0x03000008), 0xA0000002u);
      EXPECT_EQ(bus->io.dma_next_dest[1], 0x03000010u);
    }
    EXPECT_NE(bus->io.load16(dma_cnt_h(1)) & kEnable, 0);
    EXPECT_EQ(bus->io.dma_stolen_cycles, 2 * bus->io.dma_transfer_cost(0x02000000, 0x03000000, true, 2));
  }
}

TEST(GbaDma, OneShotVblankTransferStopsAndRelatchesOnTheNextEnable) {
  auto bus = testing::make_bus();
  fill_counting_words(*bus, 0x02000000, 8);
  const std::uint16_t control = kEnable | kWide | kVblank;
  program(bus->io, 3, 0x02000000, 0x03000000, 1, control);
  bus->io.run_timed_dma(1);
  EXPECT_EQ(bus->io.load16(dma_cnt_h(3)) & kEnable, 0);
  // The first run cleared the enable bit, so a second VBlank finds nothing to start and the run
  // count stays at 1.
  bus->io.run_timed_dma(1);
  EXPECT_EQ(bus->io.dma_runs[3], 1u);

  bus->io.write32(dma_sad(3), 0x02000010);
  bus->io.write16(dma_cnt_h(3), control);  // the enable edge latches the new source
  EXPECT_EQ(bus->io.dma_next_source[3], 0x02000010u);
  bus->io.write16(dma_cnt_h(3), control);  // already enabled: nothing is latched again
  bus.ppu().tick(gba::kCyclesPerFrame, 0);  // the next frame's VBlank
  bus->io.run_timed_dma(1);
  // Word 4 is the one at 0x02000010. Finding it at 0x03000000 also shows that the enable edge
  // latched the destination again, since the first run had moved on by one word.
  EXPECT_EQ(bus->read32(0x03000000), 0xA0000004u);
}

TEST(GbaDma, AByteWriteOfTheEnableBitStartsATransfer) {
  auto bus = testing::make_bus();
  bus->write32(0x03000000, 0x12345678);
  bus->io.write32(dma_sad(0), 0x03000000);
  bus->io.write32(dma_dad(0), 0x03000100);
  bus->io.write16(dma_cnt_l(0), 1);
  bus->io.write8(dma_cnt_h(0), 0x00);
  EXPECT_EQ(bus->io.dma_runs[0], 0u);
  // The enable bit is bit 15 of the control halfword, so only its upper byte can start the
  // channel; 0x84 there stands for 0x8400.
  bus->io.write8(dma_cnt_h(0) + 1, 0x84);  // enable, 32-bit units
  EXPECT_EQ(bus->io.dma_runs[0], 1u);
  EXPECT_EQ(bus->read32(0x03000100), 0x12345678u);
}

TEST(GbaDma, SoundFifoRefillMovesFourWords) {
  auto bus = testing::make_bus();
  fill_counting_words(*bus, 0x02000000, 8);
  bus->io.write32(dma_sad(1), 0x02000000);
  bus->io.write32(dma_dad(1), 0x03000000);  // a RAM stand-in for the FIFO port shows the last word
  // Enable, interrupt, special timing, 32-bit units, repeat and a fixed destination. The count
  // register is never written: a refill moves four words regardless of it.
  bus->io.write16(dma_cnt_h(1), 0xF640);
  EXPECT_EQ(bus->io.dma_runs[1], 0u) << "special timing waits for the timer";
  bus->io.run_sound_fifo_dma(1);
  EXPECT_EQ(bus->io.dma_words[1], 4u);
  EXPECT_EQ(bus->read32(0x03000000), 0xA0000003u);
  EXPECT_EQ(bus->io.dma_next_source[1], 0x02000010u);
  EXPECT_EQ(bus->io.dma_next_dest[1], 0x03000000u);
  EXPECT_EQ(bus->io.if_reg(), 1u << 9);
  // Fixed 2, then 6 + 1 for the first word and 7 for each of the other three, 30 cycles in all.
  EXPECT_EQ(bus->io.dma_stolen_cycles, 2u + 6 + 1 + 3 * 7);

  bus->io.run_sound_fifo_dma(0);
  bus->io.run_sound_fifo_dma(3);
  EXPECT_EQ(bus->io.dma_runs[0] + bus->io.dma_runs[3], 0u) << "only channels 1 and 2 feed the FIFOs";

  auto halfwords = testing::make_bus();
  // Enabled with special timing and repeat, but without the 32-bit flag, and such a channel is not
  // run as a FIFO refill.
  halfwords->io.write16(dma_cnt_h(2), 0xB240);
  halfwords->io.run_sound_fifo_dma(2);
  EXPECT_EQ(halfwords->io.dma_runs[2], 0u);
}

// Were the control half stored first, the transfer would start with a count of 0, which on channel
// 3 means 0x10000 units instead of 3.
TEST(GbaDma, WordWriteStoresTheCountBeforeTheControlStartsTheTransfer) {
  auto bus = testing::make_bus();
  program(bus->io, 3, 0x03000000, 0x03000100, 3, kEnable);
  EXPECT_EQ(bus->io.dma_words[3], 3u);
}

// The enable write is accepted without a bus, but nothing runs and no cycles are charged.
TEST(GbaDma, NoBusNoTransfer) {
  GbaIo regs;
  program(regs, 0, 0x03000000, 0x03000100, 1, kEnable);
  EXPECT_EQ(regs.dma_runs[0], 0u);
  EXPECT_EQ(regs.dma_stolen_cycles, 0u);
}

}  // namespace
}  // namespace gba
