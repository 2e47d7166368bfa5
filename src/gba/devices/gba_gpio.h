// The cartridge's 4-pin general-purpose port, reached through three 16-bit registers inside the
// ROM window (data, direction, control). Devices behind it (clock, gyro, light sensor) implement
// GpioDevice; a device that is not active takes no part: it gets no pin writes and drives no pin.
#pragma once

#include <array>
#include <cstdint>

namespace gba {

// ROM offsets of the port's registers.
inline constexpr std::uint32_t kGpioData = 0xC4;
inline constexpr std::uint32_t kGpioDirection = 0xC6;
inline constexpr std::uint32_t kGpioControl = 0xC8;
inline constexpr std::uint8_t kGpioPinMask = 0xF;
inline constexpr int kGpioPinCount = 4;
inline constexpr int kGpioMaxDevices = 4;

class GpioDevice {
 public:
  virtual ~GpioDevice() = default;
  virtual bool gpio_active() const = 0;
  // The game wrote the data register: pins is the whole 4-bit latch, input pins included.
  virtual void gpio_write(std::uint8_t pins) = 0;
  // The level (0 or 1) the device drives on the pin, or -1 when it does not drive it.
  virtual std::int32_t gpio_drive(std::uint8_t pin) const = 0;
};

class GpioPort {
 public:
  std::uint8_t data_latch = 0;  // levels last written by the game
  std::uint8_t driven = 0;      // levels the devices drive on the game's input pins
  std::uint8_t direction = 0;   // bit set: the game drives the pin
  bool read_enabled = false;    // registers read back; otherwise the game reads ROM there
  std::array<GpioDevice*, kGpioMaxDevices> devices{};  // attach order; not owned
  std::int32_t device_count = 0;

  // Ignores null, a device already attached, and a fifth device.
  void attach(GpioDevice* device);
  bool active() const;
  std::uint8_t read(std::uint32_t offset) const;
  void write(std::uint32_t offset, std::uint8_t value);
  std::uint8_t read_data() const;
  // Device outputs are sampled here, at data and direction writes, not at reads.
  void latch_driven();
};

}  // namespace gba
