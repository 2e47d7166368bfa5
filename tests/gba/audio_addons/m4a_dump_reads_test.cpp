// The live driver dump only looks: a wave pointer into the EEPROM window leaves the chip's reply
// where the game's read had it, and channel records that run into I/O space settle, ask and
// count nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gba/audio_addons/gba_m4a.h"
#include "gba/bus/bus_fixture.h"
#include "gba/bus/gba_bus.h"
#include "gba/io/gba_io_regs.h"

namespace gba {
namespace {

constexpr std::uint32_t kSoundInfoPointer = 0x03007FF0;
constexpr std::uint32_t kIdentLive = 0x68736D54;
constexpr std::uint32_t kEepromWindow = 0x0D000000;
constexpr std::uint32_t kEepromBlock = 5;  // the block the game is reading
constexpr std::uint8_t kBlockBytes[8] = {0xA5, 0x3C, 0x0F, 0xF0, 0x81, 0x7E, 0x55, 0xAA};

void poke8(GbaBus& bus, std::uint32_t address, std::uint8_t value) {
  if ((address >> 24) == 3) {
    bus.iwram[address & 0x7FFF] = value;
  } else {
    bus.ewram[address & 0x3FFFF] = value;
  }
}

void poke32(GbaBus& bus, std::uint32_t address, std::uint32_t value) {
  for (std::uint32_t i = 0; i < 4; ++i) poke8(bus, address + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

// A live SoundInfo at `info` whose twelve channels all play sample waves at `wave`.
void plant_driver(GbaBus& bus, std::uint32_t info, std::uint32_t wave) {
  poke32(bus, kSoundInfoPointer, info);
  poke32(bus, info, kIdentLive);
  poke8(bus, info + 6, 12);
  for (std::uint32_t i = 0; i < 12; ++i) {
    const std::uint32_t record = info + 80 + 64 * i;
    if ((record >> 24) != 3) break;  // records past work RAM are the I/O case's business
    poke8(bus, record, 0x80);
    poke32(bus, record + 36, wave);
  }
}

// A 512-byte EEPROM with a read request for kEepromBlock sent and `bits_read` reply bits taken,
// all through the bus as the game does it.
void start_eeprom_read(GbaBus& bus, std::uint32_t bits_read) {
  bus.save.configure_eeprom(kEepromSmallSize);
  for (std::uint32_t k = 0; k < 8; ++k) bus.save.eeprom_cells[kEepromBlock * 8 + k] = kBlockBytes[k];
  std::vector<std::uint16_t> request = {1, 1};
  for (int b = static_cast<int>(kEepromSmallAddressBits) - 1; b >= 0; --b) request.push_back((kEepromBlock >> b) & 1);
  request.push_back(0);
  for (const std::uint16_t bit : request) bus.write16(kEepromWindow, bit);
  for (std::uint32_t i = 0; i < bits_read; ++i) bus.read16(kEepromWindow);
}

// The reply bits the game still has to read, taken through the bus.
std::vector<int> rest_of_reply(GbaBus& bus, std::uint32_t bits_read) {
  std::vector<int> bits;
  for (std::uint32_t i = bits_read; i < kEepromReplyBits; ++i) bits.push_back(bus.read16(kEepromWindow) & 1);
  return bits;
}

std::vector<int> expected_reply(std::uint32_t bits_read) {
  std::vector<int> bits;
  for (std::uint32_t i = bits_read; i < kEepromReplyBits; ++i) {
    if (i < kEepromReplyDummyBits) {
      bits.push_back(0);
      continue;
    }
    const std::uint32_t data_bit = i - kEepromReplyDummyBits;
    bits.push_back((kBlockBytes[data_bit / 8] >> (7 - data_bit % 8)) & 1);
  }
  return bits;
}

TEST(Mp2kDumpReads, EepromReplyStaysWhereTheGameLeftIt) {
  struct Case {
    std::uint32_t wave;       // every channel's wave header
    std::uint32_t bits_read;  // reply bits the game has taken before the dump
  };
  const Case cases[] = {
      {0x0D000000, 4}, {0x0D000000, 0}, {0x0D000000, 37}, {0x0D7FFFF0, 10}, {0x0DFFFFF0, 67},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wave 0x" << std::hex << c.wave << std::dec << ", " << c.bits_read
                                    << " bits read");
    auto bus = gba::testing::make_bus();
    start_eeprom_read(*bus, c.bits_read);
    plant_driver(*bus, 0x03001000, c.wave);
    ASSERT_TRUE(bus->save.eeprom_reading);
    const std::uint32_t index = bus->save.eeprom_read_index;

    std::string dump;
    mp2k_dump_live(*bus, dump);
    EXPECT_NE(dump.find("\"wav_region_ok\":true"), std::string::npos) << dump;
    EXPECT_EQ(bus->save.eeprom_read_index, index) << "reply bit before the dump " << index;
    EXPECT_TRUE(bus->save.eeprom_reading);
    EXPECT_EQ(rest_of_reply(*bus, c.bits_read), expected_reply(c.bits_read)) << "the game's save read";
  }
}

struct CountingObserver : BusWriteObserver {
  bool on_bus_write(std::uint8_t, std::uint32_t, std::uint32_t, std::uint8_t, std::uint32_t, std::uint32_t) override {
    return false;
  }
  void on_bus_read(std::uint32_t) override { ++reads; }
  int reads = 0;
};

TEST(Mp2kDumpReads, RecordsRunningIntoIoSpaceChangeNothing) {
  auto bus = gba::testing::make_bus();
  // The last channel records lie past the top of internal work RAM: channel 11's starts on
  // TM0CNT_L and runs over the serial registers. The running timer has counted cycles that no
  // read has applied yet.
  plant_driver(*bus, 0x03FFFE10, 0x02000100);
  bus->io.write16(io::TM0CNT_L + 2, io::kTimerEnable);  // TM0CNT_H
  bus->io.defer_timers(100);
  ASSERT_NE(bus->io.timer_deferred, 0u);
  CountingObserver observer;
  bus->write_observer = &observer;
  const std::uint32_t deferred = bus->io.timer_deferred;
  const std::uint64_t unhandled = bus->io.io_unhandled;
  const std::uint64_t unmapped = bus->unmapped_accesses;

  std::string dump;
  mp2k_dump_live(*bus, dump);
  bus->write_observer = nullptr;
  EXPECT_NE(dump.find("{\"ch\":11,"), std::string::npos) << dump;
  EXPECT_EQ(bus->io.timer_deferred, deferred) << "no timer settled";
  EXPECT_EQ(bus->io.io_unhandled, unhandled);
  EXPECT_EQ(bus->unmapped_accesses, unmapped);
  EXPECT_EQ(observer.reads, 0) << "no I/O read reported";
}

}  // namespace
}  // namespace gba
