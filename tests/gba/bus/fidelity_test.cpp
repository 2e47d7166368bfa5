// Register and memory rules as the console has them: power-on affine diagonals, DISPSTAT's
// VBlank flag, the keypad interrupt, immediate DMA with the repeat bit, DMA through the VRAM
// mirror, the save window's chip identities and floating data lines, and the EEPROM's size
// taken from the game's requests.
#include <gtest/gtest.h>

#include <cstdint>

#include "bus_fixture.h"
#include "gba/ppu/gba_ppu.h"

namespace gba {
namespace {

using namespace io;

constexpr std::uint16_t kEnable = 0x8000;
constexpr std::uint16_t kWide = 0x0400;
constexpr std::uint16_t kRepeat = 0x0200;

TEST(PowerOn, AffineDiagonalsHoldOneAndTheRestZero) {
  GbaIo regs;
  const struct {
    std::uint32_t offset;
    std::uint16_t value;
  } expected[] = {{0x20, 0x0100}, {0x22, 0}, {0x24, 0}, {0x26, 0x0100},   // BG2PA..BG2PD
                  {0x30, 0x0100}, {0x32, 0}, {0x34, 0}, {0x36, 0x0100}};  // BG3PA..BG3PD
  for (const auto& e : expected) EXPECT_EQ(regs.load16(e.offset), e.value) << std::hex << e.offset;
}

TEST(Dispstat, VblankFlagIsSetOnLines160To226Only) {
  auto machine = testing::make_bus();
  GbaIo& regs = machine->io;
  GbaPpu& ppu = machine.ppu();
  const struct {
    std::uint32_t line;
    bool vblank;
  } cases[] = {{0, false}, {159, false}, {160, true}, {200, true}, {226, true}, {227, false}};
  for (const auto& c : cases) {
    ppu.line = c.line;
    ppu.vcount = static_cast<std::uint16_t>(c.line);
    EXPECT_EQ((regs.read16(DISPSTAT) & kDispstatVblank) != 0, c.vblank) << "line " << c.line;
  }
}

TEST(Keypad, InterruptFollowsKeycntsAnyOrAllCondition) {
  constexpr std::uint16_t kA = 1u << 0, kB = 1u << 1, kStart = 1u << 3;
  constexpr std::uint16_t kIrqEnable = 1u << 14, kAll = 1u << 15;
  const auto held = [](std::uint16_t keys) { return static_cast<std::uint16_t>(kKeyMask & ~keys); };
  const struct {
    const char* what;
    std::uint16_t keycnt;
    std::uint16_t pressed;
    bool raised;
  } cases[] = {
      {"any: one selected key", kIrqEnable | kA | kB, kB, true},
      {"any: only other keys", kIrqEnable | kA | kB, kStart, false},
      {"all: one of two", kIrqEnable | kAll | kA | kB, kA, false},
      {"all: both", kIrqEnable | kAll | kA | kB, kA | kB | kStart, true},
      {"interrupt bit clear", kA, kA, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GbaIo regs;
    regs.write16(KEYCNT, c.keycnt);
    regs.set_keyinput(held(c.pressed));
    EXPECT_EQ((regs.if_reg() & kIrqKeypad) != 0, c.raised);
  }
  // Writing KEYCNT while the keys are already held raises it too.
  GbaIo regs;
  regs.set_keyinput(held(kStart));
  EXPECT_EQ(regs.if_reg() & kIrqKeypad, 0);
  regs.write16(KEYCNT, kIrqEnable | kStart);
  EXPECT_NE(regs.if_reg() & kIrqKeypad, 0);
}

TEST(Dma, ImmediateTransferEndsDisabledEvenWithRepeatSoTheNextStartIsSeen) {
  auto bus = testing::make_bus();
  bus->io.write32(dma_sad(3), 0x03000000);
  bus->io.write32(dma_dad(3), 0x03000100);
  bus->io.write32(dma_cnt_l(3), 1 | (std::uint32_t{kEnable | kWide | kRepeat} << 16));
  EXPECT_EQ(bus->io.dma_runs[3], 1u);
  EXPECT_EQ(bus->io.load16(dma_cnt_h(3)) & kEnable, 0);
  bus->io.write16(dma_cnt_h(3), kEnable | kWide | kRepeat);
  EXPECT_EQ(bus->io.dma_runs[3], 2u);
}

TEST(Dma, TransfersReachTheVramMirror) {
  auto bus = testing::make_bus();
  for (int i = 0; i < 4; ++i) bus->write32(0x02000000 + 4 * i, 0x11111111u * (i + 1));
  bus->io.write32(dma_sad(3), 0x02000000);
  bus->io.write32(dma_dad(3), 0x0601C000);
  bus->io.write32(dma_cnt_l(3), 4 | (std::uint32_t{kEnable | kWide} << 16));
  EXPECT_EQ(bus->read32(0x06014000), 0x11111111u);
  EXPECT_EQ(bus->read32(0x0601400C), 0x44444444u);
  // And read back through the mirror into RAM.
  bus->io.write32(dma_sad(3), 0x0601C004);
  bus->io.write32(dma_dad(3), 0x02000100);
  bus->io.write32(dma_cnt_l(3), 1 | (std::uint32_t{kEnable | kWide} << 16));
  EXPECT_EQ(bus->read32(0x02000100), 0x22222222u);
}

TEST(SaveWindow, FlashAnswersTheIdentityOfItsSize) {
  const struct {
    std::uint64_t size;
    std::uint8_t manufacturer, device;
  } cases[] = {{64 * 1024, 0x32, 0x1B}, {128 * 1024, 0xC2, 0x09}};
  for (const auto& c : cases) {
    auto bus = testing::make_bus();
    bus->save.configure_flash(c.size);
    bus->write8(0x0E005555, 0xAA);
    bus->write8(0x0E002AAA, 0x55);
    bus->write8(0x0E005555, 0x90);
    EXPECT_EQ(bus->read8(0x0E000000), c.manufacturer) << c.size;
    EXPECT_EQ(bus->read8(0x0E000001), c.device) << c.size;
  }
}

// Feeds an EEPROM request bit by bit through the bus, as the games' DMA does.
void send_bits(GbaBus& bus, std::uint64_t value, std::uint32_t count) {
  for (std::uint32_t i = count; i-- > 0;) bus.write16(0x0D000000, static_cast<std::uint16_t>((value >> i) & 1u));
}
std::uint64_t read_reply(GbaBus& bus) {
  std::uint64_t data = 0;
  for (int i = 0; i < 68; ++i) {
    const std::uint16_t bit = bus.read16(0x0D000000) & 1u;
    if (i >= 4) data = (data << 1) | bit;
  }
  return data;
}

TEST(SaveWindow, UnsizedEepromTakesTheSizeOfTheFirstRequest) {
  constexpr std::uint64_t kData = 0x0123456789ABCDEFull;
  struct Case {
    const char* what;
    std::uint32_t address_bits;
    std::uint64_t size;
  };
  for (const Case c : {Case{"6-bit addresses", 6, 512}, Case{"14-bit addresses", 14, 8192}}) {
    SCOPED_TRACE(c.what);
    auto bus = testing::make_bus();
    const std::vector<std::uint8_t> rom(0x100);
    testing::attach_rom(*bus, rom);
    bus->save.configure_eeprom(0);
    constexpr std::uint64_t kBlock = 5;
    send_bits(*bus, 0b10, 2);  // write
    send_bits(*bus, kBlock, c.address_bits);
    send_bits(*bus, kData, 64);
    send_bits(*bus, 0, 1);
    EXPECT_EQ(bus->read16(0x0D000000) & 1u, 1u) << "ready";
    EXPECT_EQ(bus->save.eeprom_size, c.size);
    EXPECT_EQ(bus->save.eeprom_address_bits, c.address_bits);
    send_bits(*bus, 0b11, 2);  // read
    send_bits(*bus, kBlock, c.address_bits);
    send_bits(*bus, 0, 1);
    EXPECT_EQ(read_reply(*bus), kData);
    EXPECT_EQ(bus->save.eeprom_cells[kBlock * 8], 0x01);
  }
}

TEST(SaveWindow, UnsizedEepromSizedByAFirstReadOfSixBitAddresses) {
  auto bus = testing::make_bus();
  const std::vector<std::uint8_t> rom(0x100);
  testing::attach_rom(*bus, rom);
  bus->save.configure_eeprom(0);
  bus->save.eeprom_cells[3 * 8] = 0xA5;
  send_bits(*bus, 0b11, 2);
  send_bits(*bus, 3, 6);
  send_bits(*bus, 0, 1);
  EXPECT_EQ(read_reply(*bus) >> 56, 0xA5u);
  EXPECT_EQ(bus->save.eeprom_size, 512u);
}

// The games send each EEPROM request in one DMA 3 transfer of halfwords: an unsized chip takes
// its address width from the transfer's length, before it has seen a bit. A 6-bit write that the
// game follows at once with the next request, without polling for ready in between, is then a
// whole write of the 512-byte chip and not the first 73 bits of an 8 KiB one.
TEST(SaveWindow, UnsizedEepromTakesItsWidthFromTheDmaLength) {
  constexpr std::uint64_t kData = 0x0123456789ABCDEFull;
  constexpr std::uint32_t kBlock = 5;
  constexpr std::uint32_t kStream = 0x02000000;
  constexpr std::uint32_t kReply = 0x02001000;
  constexpr std::uint32_t kPort = 0x0D000000;
  constexpr std::uint32_t kReplyBits = 68;
  struct Case {
    const char* what;
    std::uint32_t address_bits;
    std::uint64_t size;
  };
  for (const Case c : {Case{"6-bit addresses", 6, 512}, Case{"14-bit addresses", 14, 8192}}) {
    SCOPED_TRACE(c.what);
    auto bus = testing::make_bus();
    const std::vector<std::uint8_t> rom(0x100);
    testing::attach_rom(*bus, rom);
    bus->save.configure_eeprom(0);
    const auto dma3 = [&](std::uint32_t source, std::uint32_t dest, std::uint32_t units) {
      bus->io.write32(dma_sad(3), source);
      bus->io.write32(dma_dad(3), dest);
      bus->io.write32(dma_cnt_l(3), units | (std::uint32_t{kEnable} << 16));
    };
    const auto send = [&](std::uint32_t kind, std::uint32_t block, const std::uint64_t* data) {
      std::uint32_t n = 0;
      const auto put = [&](std::uint64_t value, std::uint32_t bits) {
        for (std::uint32_t i = bits; i-- > 0;) bus->write16(kStream + 2 * n++, static_cast<std::uint16_t>((value >> i) & 1u));
      };
      put(kind, 2);
      put(block, c.address_bits);
      if (data != nullptr) put(*data, 64);
      put(0, 1);
      dma3(kStream, kPort, n);
    };

    send(0b10, kBlock, &kData);  // write, and no poll for ready
    EXPECT_EQ(bus->save.eeprom_size, c.size);
    EXPECT_EQ(bus->save.eeprom_address_bits, c.address_bits);
    send(0b11, kBlock, nullptr);  // read it back
    dma3(kPort, kReply, kReplyBits);
    std::uint64_t data = 0;
    for (std::uint32_t i = 4; i < kReplyBits; ++i) data = (data << 1) | (bus->read16(kReply + 2 * i) & 1u);
    EXPECT_EQ(data, kData);
    EXPECT_EQ(bus->save.eeprom_cells[kBlock * 8], 0x01);
  }
}

}  // namespace
}  // namespace gba
