/*
 * Checks how the I/O register file reacts to 8-, 16- and 32-bit accesses. Most tests use a bare
 * GbaIo and compare the bus-visible read and write calls with load16 and store16, which reach the
 * stored value directly. Several registers do more than store: some bits come live from the
 * picture processor, some are masked, and a write can acknowledge interrupts or halt the machine.
 * Tests that need a picture processor, a sound unit or address decoding build a whole bus instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bus_fixture.h"
#include "gba/io/gba_io.h"
#include "gba/ppu/gba_ppu.h"

namespace gba {
namespace {

using namespace io;

TEST(GbaIoRegisters, PowerOnState) {
  GbaIo regs;
  EXPECT_EQ(regs.read16(KEYINPUT), 0x03FF);
  EXPECT_EQ(regs.read16(SOUNDBIAS), 0x0200);
  EXPECT_EQ(regs.read16(IE), 0);
  EXPECT_FALSE(regs.halted);
  EXPECT_EQ(regs.keys_physical, 0x03FF);
  EXPECT_EQ(regs.keys_synthesized, 0x03FF);
}

TEST(GbaIoRegisters, DispstatAndVcountComeLiveFromThePictureProcessor) {
  GbaIo alone;
  alone.store16(DISPSTAT, 0x6428);
  alone.store16(VCOUNT, 0x0055);
  EXPECT_EQ(alone.read16(DISPSTAT), 0x6428) << "no picture processor: the stored value";
  EXPECT_EQ(alone.read16(VCOUNT), 0) << "no picture processor: VCOUNT reads 0";
  EXPECT_EQ(alone.read8(VCOUNT), 0x55) << "but its byte is the stored one";

  auto machine = testing::make_bus();
  GbaIo& regs = machine->io;
  GbaPpu& ppu = machine.ppu();
  regs.store16(DISPSTAT, 0x6428);
  ppu.line = 100;
  ppu.dot = 260;
  ppu.vcount = 100;
  EXPECT_EQ(regs.read16(DISPSTAT), 0x642E);
  EXPECT_EQ(regs.read8(DISPSTAT), 0x2E);
  EXPECT_EQ(regs.read32(DISPSTAT), 0x0064642Eu) << "DISPSTAT and VCOUNT in one word";
  ppu.line = 160;
  ppu.vcount = 160;
  ppu.dot = 251;
  EXPECT_EQ(regs.read16(DISPSTAT), 0x6429) << "VBlank only";
}

TEST(GbaIoRegisters, DispstatWritesKeepTheLiveBits) {
  GbaIo regs;
  regs.write16(DISPSTAT, 0xFFFF);
  // The low three bits are status and cannot be written, so 0xFFFF is stored as 0xFFF8.
  EXPECT_EQ(regs.load16(DISPSTAT), 0xFFF8);
  regs.write16(VCOUNT, 0x1234);
  regs.write16(KEYINPUT, 0);
  regs.write8(KEYINPUT, 0);
  EXPECT_EQ(regs.load16(VCOUNT), 0);
  EXPECT_EQ(regs.read16(KEYINPUT), 0x03FF);
}

TEST(GbaIoRegisters, InterruptFlagsAreAcknowledgedByWritingOnes) {
  GbaIo regs;
  regs.request_irq(0x0009);
  regs.write16(IF, 0x0001);
  EXPECT_EQ(regs.if_reg(), 0x0008);
  // A byte write acknowledges only flags in its own half; the write to IF + 1 below clears bit 8
  // and leaves bit 0 pending.
  regs.write8(IF, 0x08);
  EXPECT_EQ(regs.if_reg(), 0x0000);
  regs.request_irq(0x0101);
  regs.write8(IF + 1, 0x01);
  EXPECT_EQ(regs.if_reg(), 0x0001);
  // IE is the low half of this word and IF the high half: one write enables interrupt 0 and
  // acknowledges it.
  regs.write32(IE, 0x00010001);
  EXPECT_EQ(regs.ie(), 0x0001);
  EXPECT_EQ(regs.if_reg(), 0x0000);
}

TEST(GbaIoRegisters, IrqPendingNeedsMasterEnable) {
  GbaIo regs;
  regs.write16(IE, 1);
  regs.request_irq(1);
  EXPECT_FALSE(regs.irq_pending());
  regs.write16(IME, 1);
  EXPECT_TRUE(regs.irq_pending());
  // The master enable and flag 0 are still set, but IE now selects only interrupt 1, so no enabled
  // flag is left.
  regs.write16(IE, 2);
  EXPECT_FALSE(regs.irq_pending());
}

TEST(GbaIoRegisters, SoundControlDropsTheFifoResetStrobes) {
  auto bus = testing::make_bus();
  bus->io.write32(SOUNDCNT_L, 0xFFFF0000);
  // Bits 11 and 15 are the reset strobes. They act on the write and are not kept, so 0xFFFF
  // becomes 0x77FF.
  EXPECT_EQ(bus->io.load16(SOUNDCNT_H), 0x77FF);
  EXPECT_EQ(bus->io.load16(SOUNDCNT_L), 0x0000);
  bus->io.write16(SOUNDCNT_H, 0x8800);
  EXPECT_EQ(bus->io.load16(SOUNDCNT_H), 0x0000);
  GbaIo detached;  // masked without a sound unit too
  detached.write32(SOUNDCNT_L, 0xFFFF0000);
  EXPECT_EQ(detached.load16(SOUNDCNT_H), 0x77FF);
}

TEST(GbaIoRegisters, HaltFromAByteOrAHalfwordWrite) {
  GbaIo regs;
  // Only bit 0 of POSTFLG is kept, so 0xFF reads back as 1, and a byte write here does not touch
  // HALTCNT next to it.
  regs.write8(POSTFLG, 0xFF);
  EXPECT_FALSE(regs.halted);
  EXPECT_EQ(regs.read8(POSTFLG), 1);
  regs.write8(HALTCNT, 0x80);
  EXPECT_TRUE(regs.halted);
  GbaIo wide;
  wide.write16(POSTFLG, 0x0001);  // the halfword at POSTFLG covers HALTCNT
  EXPECT_TRUE(wide.halted);
  EXPECT_EQ(wide.read8(POSTFLG), 1);
}

TEST(GbaIoRegisters, AccessesBeyondTheBlockAreCountedAndReadZero) {
  GbaIo regs;
  EXPECT_EQ(regs.read16(0x3FF), 0);
  EXPECT_EQ(regs.read8(0x400), 0);
  EXPECT_EQ(regs.read32(0x3FE), 0u);
  // This word covers 0x3FD to 0x400. It is refused as a whole: the bytes that would fit are not
  // stored either, as the check of regs[0x3FF] shows.
  regs.write32(0x3FD, 0xFFFFFFFF);
  // Offset plus width overflows 32 bits here, so a bounds check on the wrapped sum would wrongly
  // let the write through.
  regs.write16(0xFFFFFFFF, 1);  // no wrap back into the block
  EXPECT_EQ(regs.io_unhandled, 5u);
  EXPECT_EQ(regs.regs[0x3FF], 0);
  regs.write8(kDebugPortOffset, 'x');
  EXPECT_EQ(regs.io_unhandled, 5u) << "the debug port is never unhandled";
}

TEST(GbaIoRegisters, BusReachesTheRegisterFileWithoutMirroring) {
  auto bus = testing::make_bus();
  bus->write16(0x04000200, 0x3FFF);
  EXPECT_EQ(bus->io.ie(), 0x3FFF);
  EXPECT_EQ(bus->read16(0x04010200), 0) << "I/O is not mirrored";
  EXPECT_EQ(bus->io.io_unhandled, 1u);
}

TEST(GbaIoRegisters, CosimDumpReportsTheFullLengthWhenCut) {
  GbaIo regs;
  regs.write16(IE, 0x1234);
  char full[1024];
  const std::size_t length = regs.cosim_dump(full, sizeof full);
  ASSERT_LT(length, sizeof full);
  EXPECT_EQ(std::string(full).rfind("ie 1234 if 0000 ime 0 dispstat 0000 waitcnt 0000 halted 0 t0_cnt", 0), 0u);
  EXPECT_EQ(full[length - 1], '\n');
  char small[16];
  // As with snprintf, the return value is the length of the full text, so a caller detects a cut
  // by comparing it with the buffer size. Sixteen bytes hold 15 characters and the terminator.
  EXPECT_GT(regs.cosim_dump(small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small), "ie 1234 if 0000");

  GbaIo other;
  EXPECT_NE(regs.cosim_hash(), other.cosim_hash());
  other.write16(IE, 0x1234);
  // Equal register contents give equal hashes, whichever object holds them.
  EXPECT_EQ(regs.cosim_hash(), other.cosim_hash());
}

}  // namespace
}  // namespace gba
