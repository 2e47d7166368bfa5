/*
 * Builds small test ROMs, attaches them with their GPIO devices to a machine, and talks to the
 * clock chip by toggling port pins through bus accesses. In ClockWire, begin selects the chip and
 * sends the command, the data bits follow in the order the command's first four bits imply, and
 * end deselects it.
 */
#include "gba/devices/cart_bus.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace gbavantro::testing {

namespace {

constexpr std::size_t kGameCodeOffset = 0xAC;
constexpr std::size_t kGameCodeLength = 4;
constexpr std::string_view kClockTag = "SIIRTC_V";
// 0x400 - 0x20 = 0x3E0, so the eight tag characters fit before the end of the ROM.
constexpr std::size_t kClockTagOffset = kTestRomSize - 0x20;

constexpr std::uint8_t kSck = 1u << 0;
constexpr std::uint8_t kSio = 1u << 1;
constexpr std::uint8_t kCs = 1u << 2;
constexpr unsigned kSioShift = 1;
constexpr std::uint8_t kFirstFourBitsMask = 0xF0;
constexpr std::uint8_t kCodeSentFirst = 0x60;  // 0110 first: data least significant bit first

}  // namespace

std::vector<std::uint8_t> make_rom(const char* game_code, bool clock_tag) {
  std::vector<std::uint8_t> rom(kTestRomSize);
  for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // Copies exactly four characters without a terminator, so game_code must hold at least four.
  std::memcpy(rom.data() + kGameCodeOffset, game_code, kGameCodeLength);
  if (clock_tag) std::copy(kClockTag.begin(), kClockTag.end(), rom.begin() + kClockTagOffset);
  return rom;
}

CartBus::CartBus(std::vector<std::uint8_t> rom, bool solar_wanted)
    : rom_(std::move(rom)), machine_(make_machine()) {
  // The parameter was moved from and is empty by now, so the body has to use rom_.
  attach_rom(*machine_.bus, rom_.data(), rom_.size());
  attach_gpio_devices(*machine_.bus, rom_.data(), rom_.size(), solar_wanted);
}

void CartBus::set_direction(std::uint8_t outputs) { machine_.bus->write16(kGpioDirectionAddress, outputs); }
void CartBus::set_pins(std::uint8_t levels) { machine_.bus->write16(kGpioDataAddress, levels); }
std::uint16_t CartBus::pins() { return machine_.bus->read16(kGpioDataAddress); }
void CartBus::enable_reads() { machine_.bus->write16(kGpioControlAddress, 1); }

void ClockWire::begin(std::uint8_t command) {
  cart_.enable_reads();
  // A preceding read leaves SIO as an input, so it must become an output again before the command
  // goes out.
  cart_.set_direction(kSck | kSio | kCs);
  // Chip select must be low first: its rising edge in the next write starts a command.
  cart_.set_pins(kSck);
  cart_.set_pins(kSck | kCs);
  for (int bit = 7; bit >= 0; --bit) send_bit(((command >> bit) & 1u) != 0);
}

void ClockWire::end() { cart_.set_pins(kSck); }

// SIO is set while the clock is low and held through the rising edge, where the chip takes it.
void ClockWire::send_bit(bool level) {
  const std::uint8_t sio = level ? kSio : 0;
  cart_.set_pins(kCs | sio);
  cart_.set_pins(kCs | sio | kSck);
}

bool ClockWire::receive_bit() {
  cart_.set_pins(kCs);
  cart_.set_pins(kCs | kSck);
  return ((cart_.pins() >> kSioShift) & 1u) != 0;
}

std::vector<std::uint8_t> ClockWire::read(std::uint8_t command, std::size_t count) {
  const bool lsb_first = (command & kFirstFourBitsMask) == kCodeSentFirst;
  begin(command);
  // SIO is released after the last command bit, so that the chip can drive it.
  cart_.set_direction(kSck | kCs);
  std::vector<std::uint8_t> bytes;
  for (std::size_t n = 0; n < count; ++n) {
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) {
      const unsigned bit = receive_bit() ? 1u : 0u;
      // If a 1 arrives first and seven zeros follow, the byte is 0x01 in the first order and 0x80
      // in the other.
      byte = static_cast<std::uint8_t>(lsb_first ? byte | bit << i : (byte << 1) | bit);
    }
    bytes.push_back(byte);
  }
  end();
  return bytes;
}

void ClockWire::write(std::uint8_t command, const std::vector<std::uint8_t>& bytes) {
  const bool lsb_first = (command & kFirstFourBitsMask) == kCodeSentFirst;
  begin(command);
  // With no bytes, the command goes out alone.
  for (const std::uint8_t byte : bytes) {
    for (int i = 0; i < 8; ++i) send_bit(((byte >> (lsb_first ? i : 7 - i)) & 1u) != 0);
  }
  end();
}

}  // namespace gbavantro::testing
