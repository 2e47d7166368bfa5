// A machine from the one assembly holding a small cartridge image, with the GPIO devices
// configured and attached as the game runner does it (clock, gyro, light sensor), and a driver
// that talks to the clock chip through the bus's GPIO registers as guest code does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gba/bus/gba_bus.h"
#include "runtime/machine/machine_assembly.h"

namespace gbavantro::testing {

inline constexpr std::uint32_t kGpioDataAddress = 0x080000C4;
inline constexpr std::uint32_t kGpioDirectionAddress = 0x080000C6;
inline constexpr std::uint32_t kGpioControlAddress = 0x080000C8;
inline constexpr std::size_t kTestRomSize = 0x400;

// Command bytes as the clock library sends them, first bit = bit 7: the code 0110, the register
// in bits 3-1, the read flag in bit 0.
inline constexpr std::uint8_t kClockReset = 0x60;
inline constexpr std::uint8_t kClockWriteStatus = 0x62;
inline constexpr std::uint8_t kClockReadStatus = 0x63;
inline constexpr std::uint8_t kClockWriteDateTime = 0x64;
inline constexpr std::uint8_t kClockReadDateTime = 0x65;
inline constexpr std::uint8_t kClockWriteTime = 0x66;
inline constexpr std::uint8_t kClockReadTime = 0x67;
inline constexpr std::uint8_t kClockStatus24Hour = 0x40;

// kTestRomSize bytes, a distinct pattern at every offset, the game code at 0xAC and, when
// asked, the clock library's tag near the end.
std::vector<std::uint8_t> make_rom(const char* game_code, bool clock_tag);

class CartBus {
 public:
  // The clock reads its environment switches when the bus is built, the gyro and light sensor
  // when they are configured: set them before constructing.
  explicit CartBus(std::vector<std::uint8_t> rom, bool solar_wanted = false);

  gba::GbaBus& bus() { return *machine_.bus; }
  const std::vector<std::uint8_t>& rom() const { return rom_; }

  // The port's registers, through the bus as 16-bit guest accesses.
  void set_direction(std::uint8_t outputs);
  void set_pins(std::uint8_t levels);
  std::uint16_t pins();
  void enable_reads();

 private:
  std::vector<std::uint8_t> rom_;
  Machine machine_;
};

// Drives the clock's pins (0 SCK, 1 SIO, 2 CS) one rising clock edge per bit. The command goes
// out bit 7 first as given; the data bytes follow least significant bit first after a command
// whose first four bits were 0110, most significant bit first after one sent the other way.
class ClockWire {
 public:
  explicit ClockWire(CartBus& cart) : cart_(cart) {}

  std::vector<std::uint8_t> read(std::uint8_t command, std::size_t count);
  void write(std::uint8_t command, const std::vector<std::uint8_t>& bytes);

  std::vector<std::uint8_t> read_datetime() { return read(kClockReadDateTime, 7); }
  std::vector<std::uint8_t> read_time() { return read(kClockReadTime, 3); }
  void write_status(std::uint8_t status) { write(kClockWriteStatus, {status}); }

 private:
  void begin(std::uint8_t command);
  void end();
  void send_bit(bool level);
  bool receive_bit();

  CartBus& cart_;
};

}  // namespace gbavantro::testing
