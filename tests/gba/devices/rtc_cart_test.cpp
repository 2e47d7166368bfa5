// A cartridge carrying the clock library's tag reads the clock over the GPIO port with the
// serial protocol, run instruction by instruction in the reference interpreter on the machine
// bus, with the devices attached as the game runner attaches them. Its result block must hold
// the BCD date and time of the fixed start value.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "gba/devices/carts/clock_read_layout.h"
#include "gba/devices/cart_bus.h"
#include "support/scoped_env.h"

namespace {

using gbavantro::testing::CartBus;
using gbavantro::testing::ScopedEnv;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kCartEntry = 0x08000000;
constexpr std::uint64_t kStepLimit = 1'000'000;

Bytes read_cartridge(const std::string& name) {
  std::ifstream in(std::string(GBAVANTRO_CART_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Steps from the cartridge entry until the program branches to itself (its final loop).
// Returns an empty text on success, otherwise what stopped it.
std::string run_to_halt(gba::GbaBus& bus) {
  armv4t::CPUState cpu{};
  cpu.cpsr.mode = armv4t::kModeSupervisor;
  cpu.cpsr.i = 1;
  cpu.cpsr.f = 1;
  cpu.R[15] = kCartEntry;
  for (std::uint64_t steps = 0; steps < kStepLimit; ++steps) {
    const std::uint32_t pc = cpu.R[15];
    const armv4t::Instr instr = cpu.thumb_state
                                    ? armv4t::ThumbDecoder::decode(bus.read16(pc), pc)
                                    : armv4t::ArmDecoder::decode(bus.read32(pc), pc);
    const armv4t::StepResult result = armv4t::Interpreter::step(cpu, bus, instr, nullptr);
    if (result == armv4t::StepResult::Branch && cpu.R[15] == pc) return {};
    if (result != armv4t::StepResult::Next && result != armv4t::StepResult::Branch) {
      return "stopped with result " + std::to_string(static_cast<int>(result)) + " at pc " +
             std::to_string(pc);
    }
  }
  return "step limit reached";
}

Bytes block_bytes(const gba::GbaBus& bus, std::uint32_t offset, std::size_t count) {
  const auto first = bus.ewram.begin() + offset;
  return Bytes(first, first + static_cast<std::ptrdiff_t>(count));
}

std::uint32_t block_word(const gba::GbaBus& bus, std::uint32_t offset) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | bus.ewram[offset + static_cast<std::uint32_t>(i)];
  return word;
}

TEST(RtcCartridge, ReadsTheFixedStartOverTheSerialProtocol) {
  const Bytes rom = read_cartridge("clock_read.gba");
  ASSERT_FALSE(rom.empty()) << "clock_read.gba not built";
  static_assert(CLOCK_READ_RESULT_ADDRESS == 0x02000000u, "the block is read from EWRAM offset 0");

  const struct {
    const char* epoch;
    std::array<std::uint8_t, 7> twelve_hour;  // year, month, day, weekday, hour, minute, second
    std::uint8_t hour24;
  } cases[] = {
      {"0", {0x70, 0x01, 0x01, 4, 0x12, 0x00, 0x00}, 0x00},
      {"-1", {0x69, 0x12, 0x31, 3, 0x91, 0x59, 0x59}, 0x23},
      {"951825600", {0x00, 0x02, 0x29, 2, 0x92, 0x00, 0x00}, 0x12},
      {"1700000000", {0x23, 0x11, 0x14, 2, 0x90, 0x13, 0x20}, 0x22},
  };
  for (const auto& c : cases) {
    ScopedEnv epoch("VANTRO_RTC_EPOCH", c.epoch);
    CartBus cart(rom);
    gba::GbaBus& bus = cart.bus();
    ASSERT_TRUE(bus.rtc.active) << "the cartridge carries the clock tag";
    ASSERT_EQ(run_to_halt(bus), "") << c.epoch;
    ASSERT_EQ(block_word(bus, CLOCK_READ_DONE), CLOCK_READ_DONE_MARKER) << c.epoch;

    const std::uint32_t tag_offset = block_word(bus, CLOCK_READ_TAG_ADDRESS) - kCartEntry;
    ASSERT_LT(tag_offset, rom.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rom[tag_offset])), "SIIRTC_V");
    EXPECT_EQ(bus.ewram[CLOCK_READ_CONTROL], 1);

    const Bytes twelve(c.twelve_hour.begin(), c.twelve_hour.end());
    Bytes twenty_four = twelve;
    twenty_four[4] = c.hour24;
    EXPECT_EQ(bus.ewram[CLOCK_READ_STATUS_12H], 0x00) << c.epoch;
    EXPECT_EQ(block_bytes(bus, CLOCK_READ_DATETIME_12H, 7), twelve) << c.epoch;
    EXPECT_EQ(block_bytes(bus, CLOCK_READ_TIME_12H, 3), Bytes(twelve.begin() + 4, twelve.end()))
        << c.epoch;
    EXPECT_EQ(bus.ewram[CLOCK_READ_STATUS_24H], 0x40) << c.epoch;
    EXPECT_EQ(block_bytes(bus, CLOCK_READ_DATETIME_24H, 7), twenty_four) << c.epoch;
    EXPECT_EQ(block_bytes(bus, CLOCK_READ_TIME_24H, 3),
              Bytes(twenty_four.begin() + 4, twenty_four.end()))
        << c.epoch;
  }
}

TEST(RtcCartridge, ClockSwitchedOffLeavesTheCartridgeReadingRom) {
  ScopedEnv off("VANTRO_RTC_OFF", "");
  ScopedEnv epoch("VANTRO_RTC_EPOCH", "0");
  CartBus cart(read_cartridge("clock_read.gba"));
  gba::GbaBus& bus = cart.bus();
  ASSERT_FALSE(bus.rtc.active);
  ASSERT_EQ(run_to_halt(bus), "");
  // Every pin read saw the ROM's code bytes instead of the port: nothing the clock would send.
  EXPECT_EQ(bus.ewram[CLOCK_READ_CONTROL], cart.rom()[0xC8]);
  EXPECT_FALSE(bus.gpio.read_enabled);
}

}  // namespace
