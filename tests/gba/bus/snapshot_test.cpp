/*
 * Saves and reloads the I/O and bus state through SnapshotWriter and SnapshotReader. Because the
 * payload is compared byte for byte, the tests fix its layout as well as its content. They also
 * fix how deserialize treats short input: it clears ok and fills with zeros, except that a bus
 * payload ending exactly after the core part is accepted. The last test feeds cut and random
 * payloads and then keeps running the same machine.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bus_fixture.h"
#include "gba/io/gba_io.h"
#include "gba/bus/gba_matrix_memory.h"

namespace gba {
namespace {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

// Returns the payload as plain bytes, so two register states can be compared without reading each
// member.
std::vector<std::uint8_t> serialized_io(const GbaIo& regs) {
  SnapshotWriter writer;
  regs.serialize(writer);
  return writer.buffer;
}

TEST(GbaIoSnapshot, RoundTripsTheRegisterAndDeviceState) {
  auto source = testing::make_bus();
  GbaIo& regs = source->io;
  regs.write16(io::IE, 0x2001);
  regs.write8(io::HALTCNT, 0);
  regs.write16(io::tm_cnt_l(2), 0xFF00);
  regs.write16(io::tm_cnt_h(2), 0x83);
  // With control 0x83 a count takes 1024 cycles, so 5000 cycles leave 4 counts and a remainder of
  // 904. The snapshot therefore has to carry a non-zero prescaler remainder.
  regs.tick_timers(5000);
  regs.write32(io::dma_sad(0), 0x03000000);
  regs.write32(io::dma_dad(0), 0x03000100);
  regs.write32(io::dma_cnt_l(0), 0x80000004);
  regs.read16(0x3FF);
  const std::vector<std::uint8_t> payload = serialized_io(regs);
  ASSERT_EQ(payload.size(), GbaIo::kSnapshotSize);

  GbaIo restored;
  // Keypad and serial state are set on the target before loading because they are not part of the
  // payload; the load must leave them alone.
  restored.set_keyinput(0x0001);
  restored.sio_active = true;
  restored.sio_remaining = 9;
  SnapshotReader reader(payload.data(), payload.size());
  restored.deserialize(reader);
  EXPECT_TRUE(reader.ok);
  EXPECT_TRUE(reader.at_end());
  // Writing the restored state out again covers everything in the payload, including fields with
  // no check of their own.
  EXPECT_EQ(serialized_io(restored), payload);
  EXPECT_EQ(restored.cosim_hash(), regs.cosim_hash());
  EXPECT_TRUE(restored.halted);
  EXPECT_EQ(restored.keys_physical, 0x0001) << "keypad states survive a load";
  EXPECT_TRUE(restored.sio_active) << "so does a running serial transfer";
  EXPECT_EQ(restored.sio_remaining, 9u);
}

TEST(GbaIoSnapshot, RegisterOnlyPayloadZeroesEveryCounter) {
  GbaIo regs;
  regs.write16(io::tm_cnt_h(0), 0x80);
  regs.tick_timers(100);
  // Non-zero beforehand, so that the zero expected later proves the load cleared it.
  regs.dma_runs[2] = 5;
  // 1024 bytes cover the registers and nothing behind them. The registers are still taken over, ok
  // turns false and the timer and DMA counters become zero.
  std::vector<std::uint8_t> payload(1024, 0);
  payload[io::IE] = 0x42;
  SnapshotReader reader(payload.data(), payload.size());
  regs.deserialize(reader);
  EXPECT_FALSE(reader.ok);
  EXPECT_EQ(regs.ie(), 0x42);
  EXPECT_EQ(regs.timer_counter[0], 0);
  EXPECT_EQ(regs.timer_control[0], 0);
  EXPECT_EQ(regs.dma_runs[2], 0u);
  EXPECT_FALSE(regs.halted);
}

TEST(GbaIoSnapshot, ImpossiblePrescalerRemainderIsRefused) {
  GbaIo source;
  std::vector<std::uint8_t> payload = serialized_io(source);
  // Position of timer 0's remainder in the payload. It must follow any change to the layout before
  // it.
  constexpr std::size_t kAccumOffset = 1121;
  // This is the top byte of a little-endian word, so the remainder becomes 0xFF000000, while even
  // the slowest prescaler allows at most 1023. The load replaces it with 0 and clears ok.
  payload[kAccumOffset + 3] = 0xFF;  // timer 0's remainder far above any prescaler
  GbaIo regs;
  SnapshotReader reader(payload.data(), payload.size());
  regs.deserialize(reader);
  EXPECT_FALSE(reader.ok);
  EXPECT_EQ(regs.timer_accum[0], 0u);
}

std::vector<std::uint8_t> serialized_bus(const GbaBus& bus) {
  SnapshotWriter writer;
  bus.serialize(writer);
  return writer.buffer;
}

TEST(GbaBusSnapshot, LayoutRoundTripAndSize) {
  auto bus = testing::make_bus();
  // Marks the start or end of the memory blocks, so that a block with a wrong size or position
  // moves a marker.
  bus->write32(0x02000000, 0x01020304);
  bus->write32(0x0203FFFC, 0x05060708);
  bus->write32(0x03007FFC, 0x090A0B0C);
  bus->write16(0x050003FE, 0x0D0E);
  bus->write16(0x06017FFE, 0x0F10);
  bus->write16(0x070003FE, 0x1112);
  bus->bios_last_read = 0xAABBCCDD;
  bus->bios_readable = false;
  bus->unmapped_accesses = 42;
  bus->matrix.configure(nullptr, 0);  // a fresh mapper holds zeros; a configured one its defaults
  const std::vector<std::uint8_t> payload = serialized_bus(*bus);
  ASSERT_EQ(payload.size(), GbaBus::kSnapshotSize);
  EXPECT_EQ(payload[0], 0x04);
  // The blocks follow each other without gaps: EWRAM 262144 bytes, then IWRAM up to 294912,
  // palette up to 295936, VRAM up to 394240 and OAM up to 395264. Values are stored low byte
  // first, hence 0x0C from 0x090A0B0C.
  EXPECT_EQ(payload[262144 + 0x7FFC], 0x0C);
  EXPECT_EQ(payload[294912 + 0x3FE], 0x0E);
  EXPECT_EQ(payload[295936 + 0x17FFE], 0x10);
  EXPECT_EQ(payload[394240 + 0x3FE], 0x12);
  EXPECT_EQ(payload[395264], 0xDD);
  EXPECT_EQ(payload[395268], 0);
  EXPECT_EQ(payload[395269], 42);

  auto restored = testing::make_bus();
  SnapshotReader reader(payload.data(), payload.size());
  restored->deserialize(reader);
  EXPECT_TRUE(reader.ok);
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(serialized_bus(*restored), payload);
  EXPECT_EQ(restored->read32(0x0203FFFC), 0x05060708u);
}

TEST(GbaBusSnapshot, PayloadEndingAfterTheCountersLeavesClockAndMapperAlone) {
  auto source = testing::make_bus();
  source->unmapped_accesses = 7;
  std::vector<std::uint8_t> payload = serialized_bus(*source);
  // Cuts exactly where the core part ends. Such a payload counts as complete, so ok stays true and
  // the mapper and clock keep the values set below.
  payload.resize(GbaBus::kSnapshotCoreSize);

  auto bus = testing::make_bus();
  bus->matrix.pages[3] = 0x1234;
  bus->matrix.remap_count = 9;
  bus->rtc.data[0] = 0x55;
  SnapshotReader reader(payload.data(), payload.size());
  bus->deserialize(reader);
  EXPECT_TRUE(reader.ok);
  EXPECT_EQ(bus->unmapped_accesses, 7u);
  EXPECT_EQ(bus->matrix.pages[3], 0x1234u);
  EXPECT_EQ(bus->matrix.remap_count, 9u);
  EXPECT_EQ(bus->rtc.data[0], 0x55);
}

TEST(GbaBusSnapshot, ShortPayloadZeroFillsAndClearsOk) {
  auto bus = testing::make_bus();
  bus->write32(0x03000000, 0xFFFFFFFF);
  // Covers all of EWRAM but only 100 bytes of IWRAM. The partly covered block is not filled with
  // the bytes that exist: its first word reads 0, not 0xABABABAB.
  std::vector<std::uint8_t> payload(262144 + 100, 0xAB);
  SnapshotReader reader(payload.data(), payload.size());
  bus->deserialize(reader);
  EXPECT_FALSE(reader.ok);
  EXPECT_EQ(bus->read8(0x02000000), 0xAB);
  EXPECT_EQ(bus->read32(0x03000000), 0u) << "a block the input cannot cover is zero-filled";
}

// Damaged and cut payloads, fed to every deserializer of this area: under the sanitizers they
// must neither crash nor read out of bounds, and afterwards the machine must still run.
TEST(HardwareSnapshotFuzz, RandomAndTruncatedPayloadsStaySafe) {
  // The fixed seed gives the same byte sequence on each run, so a failure can be repeated.
  std::mt19937 rng(20261216);
  auto random_bytes = [&](std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
  };
  auto bus = testing::make_bus();
  std::vector<std::uint8_t> rom = testing::counting_rom(0x10000);
  testing::attach_rom(*bus, rom);
  const std::vector<std::uint8_t> good_bus = serialized_bus(*bus);
  const std::vector<std::uint8_t> good_io = serialized_io(bus->io);

  // Lengths around block and field borders, such as 1024 for the registers and 395264 for the end
  // of OAM. Lengths beyond a payload are clipped below, so the reader is never told of bytes the
  // vector lacks.
  const std::size_t cuts[] = {0, 1, 1023, 1024, 1025, 1120, 1168, 395264, 395276, 395277, 395300, 395318, 395319, 395400};
  for (std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    SnapshotReader bus_reader(good_bus.data(), std::min(cut, good_bus.size()));
    bus->deserialize(bus_reader);
    SnapshotReader io_reader(good_io.data(), std::min(cut, good_io.size()));
    bus->io.deserialize(io_reader);
  }
  for (int round = 0; round < 200; ++round) {
    // The length may also exceed the real size by up to 31 bytes, which covers overlong input.
    const std::vector<std::uint8_t> io_bytes = random_bytes(rng() % (GbaIo::kSnapshotSize + 32));
    SnapshotReader io_reader(io_bytes.data(), io_bytes.size());
    bus->io.deserialize(io_reader);
    const std::vector<std::uint8_t> mapper_bytes = random_bytes(rng() % (GbaMatrixMemory::kPayloadSize + 8));
    SnapshotReader mapper_reader(mapper_bytes.data(), mapper_bytes.size());
    bus->matrix.deserialize(mapper_reader);
    // The bus payload is large, so only 8 of the 200 rounds load it. Its memory contents stay
    // valid and just the fields from 16 bytes before the core end onwards become random.
    if (round % 25 == 0) {
      std::vector<std::uint8_t> bus_bytes = good_bus;
      for (std::size_t i = GbaBus::kSnapshotCoreSize - 16; i < bus_bytes.size(); ++i) bus_bytes[i] = static_cast<std::uint8_t>(rng());
      // The result is between 16 bytes shorter and 183 bytes longer than the core part; where
      // resize has to grow the vector, it appends zeros.
      bus_bytes.resize(GbaBus::kSnapshotCoreSize - 16 + rng() % 200);
      SnapshotReader bus_reader(bus_bytes.data(), bus_bytes.size());
      bus->deserialize(bus_reader);
    }
    // Whatever was loaded, the machine stays usable and bounded.
    bus->io.tick_timers(100000);
    bus->io.tick_sio(100000);
    bus->io.run_timed_dma(1);
    bus->io.run_timed_dma(2);
    // State is not reset between rounds, so these accesses run on whatever the loads have left,
    // including the random mapper fields. 0x08800100 is where the mapper's command register
    // answers when it is enabled.
    for (std::uint32_t a = 0x08000000; a < 0x08004000; a += 0x200) bus->read32(a);
    bus->write32(0x08800100, 1);
  }
}

}  // namespace
}  // namespace gba
