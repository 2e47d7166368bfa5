/*
 * Checks how a 32-bit address becomes an access: which region answers, where mirrors fold, how
 * widths and byte lanes behave, what unanswered reads return and what an access costs in cycles.
 * Tests that need a bus get one from make_bus, attach a ROM, BIOS, save chip or observer as
 * required, then compare reads at one address with writes at another or with the backing arrays.
 * Some results depend on state set beforehand, such as cpu_pc for open bus or the video mode for
 * byte writes. The unmapped_accesses count accumulates, so an extra access can shift later
 * expectations in the same test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bus_fixture.h"

namespace gba {
namespace {

using testing::attach_rom;
using testing::counting_rom;
using testing::make_bus;

// Compares locate_address with the classify and resolve_offset pair for every top byte, so the two
// ways of decoding an address cannot drift apart. The low parts sit on block edges: 0x3FFF and
// 0x4000 straddle the BIOS end, 0x17FFF and 0x1FFFF the last VRAM bytes before and after its
// folded part.
TEST(GbaBusMemoryMap, InlineLocationAgreesWithTheRegionMap) {
  std::uint32_t address = 0;
  do {
    for (std::uint32_t low : {0x0u, 0x3FFCu, 0x3FFFu, 0x4000u, 0x7FFFu, 0x1FFFFu, 0x17FFFu, 0xFFFFFFu}) {
      const std::uint32_t probe = address | low;
      const BusLocation location = locate_address(probe);
      const Region region = classify(probe);
      ASSERT_EQ(location.region, region) << std::hex << probe;
      ASSERT_EQ(location.offset, resolve_offset(probe, region)) << std::hex << probe;
    }
    // 0xFF000000 + 0x01000000 wraps to 0 in 32 bits, which ends the loop after 256 passes. The
    // test sits at the bottom because address also starts at 0.
    address += 0x01000000;
  } while (address != 0);
}

struct MirrorCase {
  const char* name;
  std::uint32_t base;
  std::uint32_t mirror;
};

TEST(GbaBusMemoryMap, EveryRamRegionMirrorsOntoItsStorage) {
  const MirrorCase cases[] = {
      {"EWRAM 256 KiB", 0x0203FFFC, 0x0207FFFC},
      {"EWRAM top of window", 0x02000010, 0x02FC0010},
      {"IWRAM 32 KiB", 0x03007FFC, 0x03FFFFFC},
      {"palette 1 KiB", 0x05000010, 0x05000410},
      {"palette top of window", 0x050003FC, 0x05FFFFFC},
      {"VRAM 128 KiB window", 0x06000100, 0x06020100},
      {"OAM 1 KiB", 0x07000008, 0x07000408},
  };
  auto bus = make_bus();
  std::uint32_t value = 0x11223344;
  for (const MirrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh word per case keeps a value left by an earlier case from passing the check; the
    // first case writes 0x12233445.
    value += 0x01010101;
    bus->write32(c.base, value);
    EXPECT_EQ(bus->read32(c.mirror), value);
    // The word went in through the base and came out of the mirror; this halfword goes the other
    // way, so both addresses must reach the same bytes.
    bus->write16(c.mirror + 2, 0xBEEF);
    EXPECT_EQ(bus->read16(c.base + 2), 0xBEEF);
  }
}

TEST(GbaBusMemoryMap, VramTopThirtyTwoKilobytesMirrorTheSpriteHalf) {
  auto bus = make_bus();
  // Every width, both ways: 0x18000-0x1FFFF answer as 0x10000-0x17FFF.
  bus->write16(0x06018000, 0x1234);
  EXPECT_EQ(bus->read16(0x06010000), 0x1234);
  bus->write32(0x06011000, 0xCAFEF00Du);
  EXPECT_EQ(bus->read32(0x06019000), 0xCAFEF00Du);
  EXPECT_EQ(bus->read8(0x06019003), 0xCA);
  // 0x1FFFE lies in the folded part, so it lands at 0x1FFFE - 0x8000 = 0x17FFE. The read at
  // 0x0603FFFE first drops to 0x1FFFE by the 128 KiB repeat and then folds the same way.
  bus->write16(0x0601FFFE, 0xABCD);
  EXPECT_EQ(bus->read16(0x06017FFE), 0xABCD);
  EXPECT_EQ(bus->read16(0x0603FFFE), 0xABCD) << "and the 128 KiB window repeats";
  // The last word below the fold must stay whole: its four bytes end at 0x17FFF and none may spill
  // into the mirror.
  bus->write32(0x06017FFC, 0x01020304);
  EXPECT_EQ(bus->read32(0x06017FFC), 0x01020304u);
  EXPECT_EQ(bus->unmapped_accesses, 0u);
}

// A byte write to video memory depends on the target and the display mode. Palette and background
// VRAM store the byte twice in its halfword, while sprite VRAM and OAM drop it. The cases at
// 0x10000 show that the border moves: mode 3 still treats that address as background, mode 0 as
// sprites.
TEST(GbaBusMemoryMap, ByteWritesFollowEachVideoMemorysBus) {
  auto bus = make_bus();
  struct Case {
    const char* what;
    std::uint16_t dispcnt;
    std::uint32_t address;
    std::uint32_t expected;  // the word at address & ~3 after a byte write of 0xAB
  };
  const Case cases[] = {
      {"palette: the byte lands in both halves", 0, 0x05000001, 0x1111ABABu},
      {"background VRAM: both halves", 0, 0x06000001, 0x1111ABABu},
      {"bitmap-mode frame at 0x10000: both halves", 3, 0x06010001, 0x1111ABABu},
      {"sprite VRAM in a tiled mode: ignored", 0, 0x06010001, 0x11111111u},
      {"sprite VRAM in a bitmap mode: ignored", 4, 0x06014002, 0x11111111u},
      {"sprite VRAM through the upper mirror: ignored", 0, 0x06018001, 0x11111111u},
      {"OAM: ignored", 0, 0x07000001, 0x11111111u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode must be in place before the byte write, because the same address 0x06010001 is
    // stored in mode 3 and ignored in mode 0.
    bus->io.write16(0, c.dispcnt);
    const std::uint32_t word = c.address & ~3u;
    // Seeding with 0x11 bytes makes each outcome visible: 0x1111ABAB means only the addressed
    // halfword took the byte twice, 0x11111111 that nothing was stored.
    bus->write32(word, 0x11111111);
    bus->write8(c.address, 0xAB);
    EXPECT_EQ(bus->read32(word), c.expected);
  }
}

TEST(GbaBusMemoryMap, RamIsLittleEndianAcrossWidths) {
  auto bus = make_bus();
  bus->write32(0x03000100, 0xA1B2C3D4);
  EXPECT_EQ(bus->read8(0x03000100), 0xD4);
  EXPECT_EQ(bus->read8(0x03000103), 0xA1);
  EXPECT_EQ(bus->read16(0x03000102), 0xA1B2);
  // Looking into the array itself shows that the low byte comes first in storage too, not just
  // through matching read and write paths.
  EXPECT_EQ(bus->iwram[0x100], 0xD4);
}

// An access that starts just before a block's end takes its remaining bytes from the block's
// start. The EWRAM read gets 55 66 from 0x3FFFE and 11 22 from offset 0, giving 0x22116655.
TEST(GbaBusMemoryMap, UnalignedAccessAtABlockEndWrapsInsideTheBlock) {
  auto bus = testing::make_bus();
  bus->write32(0x02000000, 0x44332211);
  bus->write16(0x0203FFFE, 0x6655);
  EXPECT_EQ(bus->read32(0x0203FFFE), 0x22116655u);
  bus->write32(0x070003FF, 0xDDCCBBAA);  // OAM: one byte at the end, three at the start
  EXPECT_EQ(bus->oam[0x3FF], 0xAA);
  EXPECT_EQ(bus->oam[0x002], 0xDD);
  // VRAM is the exception: after 0x17FFF comes 0x18000, which folds to 0x10000, so the upper half
  // of the word is the 0x8877 stored there and not the start of VRAM.
  bus->write16(0x06010000, 0x8877);
  bus->write16(0x06017FFE, 0x6655);
  EXPECT_EQ(bus->read32(0x06017FFE), 0x88776655u) << "VRAM's end runs on into its mirror of 0x10000";
}

TEST(GbaBusMemoryMap, CartridgeBusWithoutImageReturnsAddressPattern) {
  auto bus = make_bus();
  // With no image, a halfword reads as its address divided by two, cut to 16 bits: 0x08000010
  // gives 0x0008 and the next one 0x0009. Bytes pick a lane of that halfword, so 0x210 and 0x211
  // return the low and high byte of 0x0108.
  EXPECT_EQ(bus->read16(0x08000010), 0x0008);
  EXPECT_EQ(bus->read32(0x08000010), 0x00090008u);
  EXPECT_EQ(bus->read8(0x08000011), 0x00);
  EXPECT_EQ(bus->read8(0x08000210), 0x08);
  EXPECT_EQ(bus->read8(0x08000211), 0x01);
  EXPECT_EQ(bus->unmapped_accesses, 0u) << "ROM reads are never reported";
}

TEST(GbaBusMemoryMap, RomWindowsShareOffsetsAndStopAtTheImageEnd) {
  auto bus = make_bus();
  const std::vector<std::uint8_t> rom = counting_rom(0x1000);
  attach_rom(*bus, rom);
  // The three windows lie 32 MiB apart and must give the same data for the same offset. In the
  // image, the halfword at 0x20 is 0x0010 and the one at 0x22 is 0x0011.
  for (std::uint32_t window : {0x08000000u, 0x0A000000u, 0x0C000000u}) {
    SCOPED_TRACE(window);
    EXPECT_EQ(bus->read16(window + 0x20), 0x10);
    EXPECT_EQ(bus->read32(window + 0x20), 0x00110010u);
  }
  // Past the image: the address pattern again.
  EXPECT_EQ(bus->read16(0x08001000), 0x0800);
}

TEST(GbaBusMemoryMap, BiosReadProtectionReturnsTheLatch) {
  auto bus = make_bus();
  GbaBios bios;
  bios.loaded = true;
  // Multiplying by 7 gives neighbouring bytes different values, so a read from a wrong offset
  // nearby shows up; the cast keeps the low eight bits.
  for (std::size_t i = 0; i < bios.image.size(); ++i) bios.image[i] = static_cast<std::uint8_t>(i * 7);
  bus->bios = &bios;
  EXPECT_EQ(bus->read32(0x100), bios.read32(0x100));
  // A permitted read also records its word in bios_last_read.
  EXPECT_EQ(bus->bios_last_read, bios.read32(0x100));

  // Once the BIOS is closed, the address only selects a lane of bios_latch: from 0xE3A02004,
  // offset 2 gives the halfword 0xE3A0 and offset 1 the byte 0x20. The image is no longer
  // consulted.
  bus->bios_readable = false;
  bus->bios_latch = 0xE3A02004;
  EXPECT_EQ(bus->read32(0x100), 0xE3A02004u);
  EXPECT_EQ(bus->read16(0x102), 0xE3A0);
  EXPECT_EQ(bus->read16(0x100), 0x2004);
  EXPECT_EQ(bus->read8(0x101), 0x20);
  EXPECT_EQ(bus->read8(0x103), 0xE3);
  bus->write32(0x100, 0);  // read-only and silent
  EXPECT_EQ(bus->unmapped_accesses, 0u);
}

TEST(GbaBusMemoryMap, OpenBusReadsTheInstructionStream) {
  auto bus = make_bus();
  const std::vector<std::uint8_t> rom = counting_rom(0x1000);
  attach_rom(*bus, rom);

  // In ARM state the prefetched word sits 8 bytes past cpu_pc, here at ROM offset 0x108, where the
  // halfwords are 0x0084 and 0x0085. Narrow reads take the lane named by the low address bits.
  bus->cpu_pc = 0x08000100;
  bus->cpu_thumb = false;
  EXPECT_EQ(bus->read32(0x01000000), 0x00850084u);  // ROM word at 0x108
  EXPECT_EQ(bus->unmapped_accesses, 1u);
  EXPECT_EQ(bus->read16(0x10000002), 0x0085);  // upper lane
  EXPECT_EQ(bus->read8(0x00004001), 0x00);     // byte 1 of 0x00850084

  // In Thumb state the prefetch is one halfword, 4 bytes past cpu_pc, repeated in both halves.
  // This is the fourth open-bus read, and the count rises once for each whatever its width.
  bus->cpu_thumb = true;
  EXPECT_EQ(bus->read32(0x01000000), 0x00820082u);  // halfword at 0x104, both halves
  EXPECT_EQ(bus->unmapped_accesses, 4u);

  bus->cpu_pc = 0x03000000;  // nothing to prefetch from outside BIOS and ROM
  EXPECT_EQ(bus->read32(0xF0000000), 0u);
}

TEST(GbaBusMemoryMap, PrefetchInsideBiosAndAtTheEdges) {
  auto bus = make_bus();
  GbaBios bios;
  bios.loaded = true;
  bios.image[0x108] = 0x78;
  bios.image[0x109] = 0x56;
  bios.image[0x10A] = 0x34;
  bios.image[0x10B] = 0x12;
  bus->bios = &bios;
  // ARM looks at 0x100 + 8 and Thumb at 0x104 + 4, so both reach 0x108; Thumb takes only the low
  // halfword 0x5678 and doubles it.
  EXPECT_EQ(bus->prefetch_word(0x100, false), 0x12345678u);
  EXPECT_EQ(bus->prefetch_word(0x104, true), 0x56785678u);
  // A program counter at the very top must not wrap round into the BIOS.
  EXPECT_EQ(bus->prefetch_word(0xFFFFFFFC, false), 0u);
  // 0xFFFFFFFE + 4 would wrap to 2, which is inside the BIOS, so the sum must not be used as a
  // plain 32-bit address.
  EXPECT_EQ(bus->prefetch_word(0xFFFFFFFE, true), 0u);
  // pc 0x07FFFFF8 prefetches the first cartridge word.
  const std::vector<std::uint8_t> rom = counting_rom(0x100);
  attach_rom(*bus, rom);
  EXPECT_EQ(bus->prefetch_word(0x07FFFFF8, false), 0x00010000u);
  // One byte lower, the sum is 0x07FFFFFF, still short of the cartridge, so there is nothing to
  // fetch.
  EXPECT_EQ(bus->prefetch_word(0x07FFFFF7, false), 0u);
}

TEST(GbaBusMemoryMap, AccessCyclesFollowTheFixedTable) {
  struct Case {
    std::uint32_t address;
    std::uint8_t size;
    bool sequential;
    std::uint32_t cycles;
  };
  // ROM and EWRAM words cost two halfword accesses: a non-sequential ROM word is 5 + 3 = 8 and an
  // EWRAM word 3 + 3 = 6. The save window costs 5 at any tested size. The last two rows show the
  // table repeating above 0x0FFFFFFF: 0x18000000 costs the same as 0x08000000, and 0x12000000 the
  // same as 0x02000000.
  const Case cases[] = {
      {0x08000000, 2, true, 3},  {0x08000000, 2, false, 5}, {0x08000000, 4, true, 6},
      {0x08000000, 4, false, 8}, {0x0D000000, 1, false, 5}, {0x02000000, 4, true, 6},
      {0x02000000, 4, false, 6}, {0x02000000, 2, false, 3}, {0x0E000000, 1, false, 5},
      {0x0E000000, 4, true, 5},  {0x06000000, 4, false, 2}, {0x05000000, 2, true, 1},
      {0x03000000, 4, false, 1}, {0x04000000, 4, false, 1}, {0x07000000, 4, false, 1},
      {0x00000000, 4, false, 1}, {0x0F000000, 4, false, 1}, {0x18000000, 4, false, 8},
      {0x12000000, 4, false, 6},
  };
  auto bus = make_bus();
  for (const Case& c : cases) {
    // Without the conversion to int, the std::uint8_t size would be printed as a character.
    SCOPED_TRACE(::testing::Message() << std::hex << c.address << " size " << int{c.size});
    EXPECT_EQ(bus->access_cycles(c.address, c.size, c.sequential), c.cycles);
  }
}

TEST(GbaBusMemoryMap, SaveWindowReplicatesTheChipByte) {
  auto bus = make_bus();
  EXPECT_EQ(bus->read8(0x0E000000), 0xFF) << "no chip: the data lines float high";
  EXPECT_EQ(bus->read16(0x0E000002), 0xFFFF);
  EXPECT_EQ(bus->unmapped_accesses, 2u) << "no chip configured";

  bus->save.configure_sram(32768);
  // The chip is one byte wide, so of this word only 0xA5 is stored, and wider reads repeat that
  // byte in every lane.
  bus->write32(0x0E000010, 0x123456A5);  // only the low byte reaches the chip
  EXPECT_EQ(bus->read8(0x0E000010), 0xA5);
  EXPECT_EQ(bus->read16(0x0E000010), 0xA5A5);
  EXPECT_EQ(bus->read32(0x0E000010), 0xA5A5A5A5u);
  EXPECT_EQ(bus->read8(0x0E008010), 0xA5) << "32 KiB SRAM mirrors";
  EXPECT_TRUE(bus->save.dirty);
}

TEST(GbaBusMemoryMap, EepromTakesTheTopCartridgeWindow) {
  auto bus = make_bus();
  const std::vector<std::uint8_t> rom = counting_rom(0x100);
  attach_rom(*bus, rom);
  bus->save.configure_eeprom(512);
  // With an EEPROM configured, reads from 0x0D000000 up return its data bit instead of ROM, while
  // the ROM window just below keeps working.
  EXPECT_EQ(bus->read16(0x0D000000), 1) << "idle EEPROM reads 1";
  EXPECT_EQ(bus->read32(0x0DFFFF00), 1u);
  EXPECT_EQ(bus->read16(0x0C000000), 0) << "below 0x0D000000 is still ROM";
  // A halfword write passes a single bit to the chip, which collects it in eeprom_bits.
  bus->write16(0x0D000000, 1);
  EXPECT_EQ(bus->save.eeprom_bits.size(), 1u);
}

// An unmapped write adds one to the count whatever its width, so the word, the halfword and the
// two bytes make 4.
TEST(GbaBusMemoryMap, UnmappedWritesAreCountedAndDropped) {
  auto bus = make_bus();
  bus->write32(0x00004000, 1);
  bus->write8(0x01000000, 1);
  bus->write16(0x08000000, 1);  // ROM write with no mapper, GPIO or EEPROM
  bus->write8(0x0E000000, 1);   // save window with no chip
  EXPECT_EQ(bus->unmapped_accesses, 4u);
}

TEST(GbaBusMemoryMap, MapperRegistersOnlyTakeHalfwordsAndWords) {
  auto bus = make_bus();
  // attach_rom enables the mapper for this 64 MiB image with 'M' at 0xAC. The later checks mean
  // nothing without it, hence the ASSERT.
  std::vector<std::uint8_t> rom(0x4000000);
  rom[0xAC] = 'M';
  attach_rom(*bus, rom);
  ASSERT_TRUE(bus->matrix.enabled);
  // A byte aimed at the command register is counted as unmapped and leaves the register alone.
  bus->write8(0x08800100, 1);
  EXPECT_EQ(bus->matrix.command, 0u);
  EXPECT_EQ(bus->unmapped_accesses, 1u);
  bus->write32(0x08800104, 0x2000000);
  EXPECT_EQ(bus->matrix.source, 0x2000000u);
  // The registers also answer through the second ROM window. The size is given in units of 512
  // bytes, so 8 becomes 0x1000.
  bus->write16(0x0A80010C, 8);
  EXPECT_EQ(bus->matrix.size, 0x1000u);
}

// Keeps every reported write and read address for later inspection; the flag swallow decides what
// the bus is told after a write.
class RecordingObserver : public BusWriteObserver {
 public:
  struct Write {
    std::uint8_t region;
    std::uint32_t offset, address;
    std::uint8_t width;
    std::uint32_t old_value, new_value;
  };
  std::vector<Write> writes;
  std::vector<std::uint32_t> io_reads;
  bool swallow = false;

  // Returning true makes the bus drop the store. The region number follows its own scheme, not the
  // Region enum: the test below sees 0 for EWRAM and 5 for I/O.
  bool on_bus_write(std::uint8_t region, std::uint32_t offset, std::uint32_t address, std::uint8_t width,
                    std::uint32_t old_value, std::uint32_t new_value) override {
    writes.push_back({region, offset, address, width, old_value, new_value});
    return swallow;
  }
  void on_bus_read(std::uint32_t address) override { io_reads.push_back(address); }
};

TEST(GbaBusMemoryMap, WriteObserverSeesOldAndNewValuesAndMaySwallow) {
  auto bus = make_bus();
  RecordingObserver observer;
  bus->write_observer = &observer;
  // 0x02040010 mirrors offset 0x10, so the next write must report 0x1234 as its old value and the
  // folded offset, not the raw one.
  bus->write16(0x02040010, 0x1234);
  bus->write16(0x02000010, 0x5678);
  bus->write8(0x04000208, 1);
  ASSERT_EQ(observer.writes.size(), 3u);
  EXPECT_EQ(observer.writes[1].region, 0);
  EXPECT_EQ(observer.writes[1].offset, 0x10u);
  EXPECT_EQ(observer.writes[1].old_value, 0x1234u);
  EXPECT_EQ(observer.writes[1].new_value, 0x5678u);
  EXPECT_EQ(observer.writes[2].region, 5);
  EXPECT_EQ(observer.writes[2].old_value, 0u);

  observer.swallow = true;
  // The observer runs before memory changes, so a swallowed word leaves the earlier zero in place.
  bus->write32(0x03000000, 0xFFFFFFFF);
  EXPECT_EQ(bus->read32(0x03000000), 0u);
  // Only this read appears in io_reads; the IWRAM read above was not reported.
  bus->read16(0x04000004);
  EXPECT_EQ(observer.io_reads, std::vector<std::uint32_t>{0x04000004});
}

}  // namespace
}  // namespace gba
