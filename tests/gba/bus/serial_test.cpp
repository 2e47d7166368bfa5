/*
 * Exercises the serial port in its two modes. Alone, the port runs a timed transfer that ends with
 * all ones in the data register; with a GbaSerialDevice plugged in, register accesses, ticks and
 * event times go to that device. Console and partner point at each other, so plugging, unplugging
 * and the destruction of either side must keep both pointers in step.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "gba/io/gba_io.h"
#include "gba/io/gba_serial_device.h"

namespace gba {
namespace {

using namespace io;

TEST(GbaSerialPort, LoneInternalClockTransferCompletesWithAllOnes) {
  GbaIo regs;
  regs.write16(SIODATA8, 0x0012);
  regs.write16(SIOCNT, 0x4081);  // internal clock, 256 kHz, 8-bit, interrupt on
  // Eight bits at 64 cycles each take 512 cycles, so after 511 the port is still busy with one
  // cycle left.
  regs.tick_sio(511);
  EXPECT_TRUE(regs.sio_active);
  EXPECT_EQ(regs.cycles_until_next_sio_event(), 1u);
  EXPECT_EQ(regs.read16(SIOCNT), 0x4081);
  regs.tick_sio(1);
  EXPECT_FALSE(regs.sio_active);
  EXPECT_EQ(regs.read32(SIODATA32), 0xFFFFFFFFu);
  // Completion clears the start bit, 0x80, and leaves the other settings. An event time of
  // 0xFFFFFFFF means that nothing is scheduled.
  EXPECT_EQ(regs.read16(SIOCNT), 0x4001);
  EXPECT_EQ(regs.if_reg(), 0x80);
  EXPECT_EQ(regs.read16(SIODATA8), 0x0012) << "SIODATA8 is not touched";
  EXPECT_EQ(regs.cycles_until_next_sio_event(), 0xFFFFFFFFu);
}

TEST(GbaSerialPort, TransferTimeDependsOnClockAndWidth) {
  struct Case {
    std::uint16_t siocnt;
    std::uint32_t cycles;
  };
  // Bit 1 selects the fast clock, 8 cycles a bit instead of 64, and bit 12 selects 32 bits instead
  // of 8. So 0x1083 takes 32 * 8 = 256 cycles.
  const Case cases[] = {{0x0081, 512}, {0x0083, 64}, {0x1081, 2048}, {0x1083, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.siocnt);
    GbaIo regs;
    regs.write16(SIOCNT, c.siocnt);
    EXPECT_EQ(regs.cycles_until_next_sio_event(), c.cycles);
    regs.tick_sio(c.cycles);
    EXPECT_FALSE(regs.sio_active);
    EXPECT_EQ(regs.if_reg(), 0) << "no interrupt without bit 14";
  }
}

TEST(GbaSerialPort, RestartWhileBusyDoesNotLengthenTheTransfer) {
  GbaIo regs;
  regs.write16(SIOCNT, 0x0081);
  regs.tick_sio(100);
  // Dropping the start bit and setting it again keeps the running countdown: 512 - 100 = 412
  // cycles remain, not a new 512.
  regs.write16(SIOCNT, 0x0001);
  regs.write16(SIOCNT, 0x0081);
  EXPECT_EQ(regs.sio_remaining, 412u);
}

TEST(GbaSerialPort, ExternalClockAndByteWritesNeverSchedule) {
  GbaIo regs;
  regs.write16(SIOCNT, 0x0080);
  // The byte completes the value 0x81, which would start a transfer as a halfword write, yet a
  // byte write schedules nothing.
  regs.write8(SIOCNT, 0x81);
  EXPECT_EQ(regs.cycles_until_next_sio_event(), 0xFFFFFFFFu);
  regs.tick_sio(1000000);
  EXPECT_EQ(regs.read16(SIOCNT) & 0x80, 0x80) << "busy until the guest clears it";
}

// Logs writes as offset:value/mask in decimal and answers with recognisable constants, so a test
// can tell that a value came from the partner.
class FakePartner : public GbaSerialDevice {
 public:
  std::vector<std::string> log;
  std::uint32_t ticked = 0;
  std::uint16_t read16(std::uint32_t offset) override { return static_cast<std::uint16_t>(0xAB00 | offset); }
  void write16(std::uint32_t offset, std::uint16_t value, std::uint16_t mask) override {
    log.push_back(std::to_string(offset) + ":" + std::to_string(value) + "/" + std::to_string(mask));
  }
  void tick(std::uint32_t cycles) override { ticked += cycles; }
  std::uint32_t cycles_until_next_event() override { return 77; }
  // Relies on io being updated before this call, in both directions; otherwise the log would name
  // the wrong event.
  void connection_changed() override { log.push_back(io != nullptr ? "plugged" : "unplugged"); }
};

TEST(GbaSerialPort, PluggedPartnerTakesTheSerialRegistersAndTiming) {
  GbaIo regs;
  FakePartner partner;
  regs.write16(SIOCNT, 0x0081);
  regs.set_serial_device(&partner);
  EXPECT_FALSE(regs.sio_active) << "plugging stops the lone transfer";
  EXPECT_EQ(partner.io, &regs);
  EXPECT_EQ(regs.read16(SIOCNT), 0xAB00 | SIOCNT);
  EXPECT_EQ(regs.read8(RCNT + 1), 0xAB);
  // A byte write reaches the partner as a halfword with a mask: 0x12 in the upper lane is 0x1200,
  // or 4608, under 0xFF00, or 65280. The word write that follows is split in two, low half first.
  regs.write8(SIOCNT + 1, 0x12);
  regs.write32(SIODATA32, 0x00050006);
  regs.tick_sio(10);
  EXPECT_EQ(partner.ticked, 10u);
  EXPECT_EQ(regs.cycles_until_next_sio_event(), 77u);
  const std::vector<std::string> expected = {"plugged", "296:4608/65280", "288:6/65535", "290:5/65535"};
  EXPECT_EQ(partner.log, expected);
  partner.request_irq();
  EXPECT_EQ(regs.if_reg(), 0x80);

  regs.set_serial_device(nullptr);
  EXPECT_EQ(partner.io, nullptr);
  EXPECT_EQ(partner.log.back(), "unplugged");
  EXPECT_EQ(regs.serial, nullptr);
}

TEST(GbaSerialPort, APartnerBelongsToOneConsole) {
  GbaIo first;
  GbaIo second;
  FakePartner partner;
  first.set_serial_device(&partner);
  // A try block instead of EXPECT_THROW lets the message be checked as well. The refused plug must
  // leave both consoles as they were.
  try {
    second.set_serial_device(&partner);
    FAIL() << "expected std::logic_error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "serial device already belongs to a GBA");
  }
  EXPECT_EQ(first.serial, &partner);
  EXPECT_EQ(second.serial, nullptr);
  first.set_serial_device(nullptr);
}

TEST(GbaSerialPort, DestroyingAPluggedPartnerDetachesIt) {
  GbaIo regs;
  {
    // The inner scope ends the partner's life first; a pointer left in regs would send the next
    // register write to a dead object.
    FakePartner partner;
    regs.set_serial_device(&partner);
  }
  EXPECT_EQ(regs.serial, nullptr);
  regs.write16(SIOCNT, 0x0081);
  EXPECT_TRUE(regs.sio_active) << "the lone port works again";
}

TEST(GbaSerialPort, DestroyingTheConsoleUnplugsThePartner) {
  // Declared outside the block so that it outlives the console and can record the notice sent on
  // destruction.
  FakePartner partner;
  {
    GbaIo regs;
    regs.set_serial_device(&partner);
  }
  EXPECT_EQ(partner.io, nullptr);
  EXPECT_EQ(partner.log.back(), "unplugged");
}

}  // namespace
}  // namespace gba
