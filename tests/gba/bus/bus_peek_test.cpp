// The bus's peeks, used by reports: the same value a read gives, without any of its side effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bus_fixture.h"
#include "gba/io/gba_io_regs.h"
#include "gba/ppu/gba_ppu_regs.h"

namespace gba {
namespace {

using testing::attach_rom;
using testing::counting_rom;
using testing::make_bus;

struct CountingObserver : BusWriteObserver {
  bool on_bus_write(std::uint8_t, std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t, std::uint32_t) override {
    return false;
  }
  void on_bus_read(std::uint32_t) override { ++reads; }
  int reads = 0;
};

// For every address and width, a peek followed by a read: both see the same value. The reads
// run where reading changes nothing that a later peek would see differently.
TEST(GbaBusPeek, AnswersAsAReadWouldAcrossTheMap) {
  auto bus = make_bus();
  GbaBios bios;
  bios.loaded = true;
  for (std::size_t i = 0; i < bios.image.size(); ++i) bios.image[i] = static_cast<std::uint8_t>(i * 7);
  bus->bios = &bios;
  const std::vector<std::uint8_t> rom = counting_rom(0x1000);
  attach_rom(*bus, rom);
  bus->save.configure_sram(32768);
  for (std::uint32_t i = 0; i < 0x100; ++i) {
    bus->ewram[bus->ewram.size() - 0x80 + (i & 0x7F)] = static_cast<std::uint8_t>(i * 3 + 1);
    bus->iwram[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    bus->palette[i] = static_cast<std::uint8_t>(i + 9);
    bus->vram[0x10000 + i] = static_cast<std::uint8_t>(i * 5);
    bus->oam[i] = static_cast<std::uint8_t>(~i);
    bus->save.sram_write(i, static_cast<std::uint8_t>(i + 0x40));
  }
  bus->write16(0x04000000 + video::BG0CNT, 0x1F83);
  bus->io.write16(io::TM0CNT_L + 2, io::kTimerEnable);  // TM0CNT_H: counting every cycle
  bus->io.defer_timers(300);
  bus->cpu_pc = 0x08000100;

  const std::uint32_t addresses[] = {
      0x00000100, 0x00000103,  // BIOS, readable
      0x0203FFFE, 0x02FFFFFD,  // external work RAM, across its end and in a mirror
      0x03000010, 0x03FFFF01,  // internal work RAM and its top mirror
      0x04000000 + video::BG0CNT, 0x04000000 + io::DISPSTAT, 0x04000000 + io::VCOUNT,
      0x04000000 + io::TM0CNT_L, 0x04000000 + io::TM0CNT_L + 1, 0x04000000 + io::POSTFLG,
      0x040003FE, 0x04000400, 0x04FFFFFC,  // the last register, then past the block
      0x05000012, 0x06018002, 0x070000FC,  // palette, VRAM's folded top, OAM
      0x08000100, 0x0A000FFE, 0x09000000, 0x0C001002,  // ROM windows, inside and past the image
      0x0E000011, 0x0E008013,  // SRAM and its mirror
      0x01000000, 0x10000002, 0xF0000001,  // open bus
  };
  for (const std::uint32_t address : addresses) {
    for (const std::uint32_t width : {1u, 2u, 4u}) {
      SCOPED_TRACE(::testing::Message() << std::hex << "0x" << address << " width " << width);
      const std::uint32_t aligned = address & ~(width - 1);
      const std::uint32_t peeked = width == 1 ? bus->peek8(aligned) : width == 2 ? bus->peek16(aligned) : bus->peek32(aligned);
      const std::uint32_t read = width == 1 ? bus->read8(aligned) : width == 2 ? bus->read16(aligned) : bus->read32(aligned);
      EXPECT_EQ(peeked, read);
    }
  }
  bus->bios_readable = false;
  bus->bios_latch = 0xE3A02004;
  EXPECT_EQ(bus->peek32(0x100), bus->read32(0x100));
  EXPECT_EQ(bus->peek8(0x103), 0xE3);
}

TEST(GbaBusPeek, LeavesEveryCounterLatchAndDeviceAsItWas) {
  auto bus = make_bus();
  GbaBios bios;
  bios.loaded = true;
  bios.image[0x100] = 0x42;
  bus->bios = &bios;
  bus->save.configure_eeprom(512);
  bus->io.write16(io::TM0CNT_L + 2, io::kTimerEnable);
  bus->io.defer_timers(300);
  CountingObserver observer;
  bus->write_observer = &observer;
  const std::uint32_t deferred = bus->io.timer_deferred;
  ASSERT_NE(deferred, 0u);

  // Start an EEPROM read of block 0 and take two of its reply bits.
  for (const std::uint16_t bit : {1, 1, 0, 0, 0, 0, 0, 0, 0}) bus->write16(0x0D000000, bit);
  bus->read16(0x0D000000);
  bus->read16(0x0D000000);
  ASSERT_EQ(bus->save.eeprom_read_index, 2u);
  observer.reads = 0;

  for (const std::uint32_t address : {0x00000100u, 0x0D000000u, 0x0DFFFFFCu, 0x04000100u, 0x04000120u, 0x04000800u,
                                      0x01000000u, 0x0E000000u}) {
    bus->peek8(address);
    bus->peek16(address);
    bus->peek32(address);
  }
  EXPECT_EQ(bus->save.eeprom_read_index, 2u) << "the EEPROM's reply did not move";
  EXPECT_TRUE(bus->save.eeprom_reading);
  EXPECT_EQ(bus->io.timer_deferred, deferred) << "no timer settled";
  EXPECT_EQ(bus->bios_last_read, 0u) << "no BIOS fetch remembered";
  EXPECT_EQ(bus->unmapped_accesses, 0u) << "open bus and the empty save window not counted";
  EXPECT_EQ(bus->io.io_unhandled, 0u);
  EXPECT_EQ(observer.reads, 0);
  bus->write_observer = nullptr;
}

TEST(GbaBusPeek, EepromWindowShowsTheBitTheNextReadGets) {
  auto bus = make_bus();
  bus->save.configure_eeprom(512);
  EXPECT_EQ(bus->peek16(0x0D000000), 1) << "idle: ready";
  bus->save.eeprom_cells[8] = 0x80;  // block 1 starts with a 1 bit
  for (const std::uint16_t bit : {1, 1, 0, 0, 0, 0, 0, 1, 0}) bus->write16(0x0D000000, bit);
  for (int i = 0; i < 68; ++i) {
    const std::uint16_t peeked = bus->peek16(0x0D000000);
    ASSERT_EQ(peeked, bus->read16(0x0D000000)) << "reply bit " << i;
  }
  EXPECT_FALSE(bus->save.eeprom_reading);
}

}  // namespace
}  // namespace gba
