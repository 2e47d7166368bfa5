// A link partner for the serial port. With one plugged in, every serial register access and
// the port's timing go to it; without one the register file models a lone console.
#pragma once

#include <cstdint>

namespace gba {

class GbaIo;

class GbaSerialDevice {
 public:
  GbaIo* io = nullptr;  // the register file it is plugged into; null when detached

  GbaSerialDevice() = default;
  GbaSerialDevice(const GbaSerialDevice&) = delete;
  GbaSerialDevice& operator=(const GbaSerialDevice&) = delete;
  // Unplugs itself. The derived part is already gone by then, so no notification is sent.
  virtual ~GbaSerialDevice() = 0;

  virtual std::uint16_t read16(std::uint32_t offset) = 0;
  virtual void write16(std::uint32_t offset, std::uint16_t value, std::uint16_t mask) = 0;
  virtual void tick(std::uint32_t cycles) = 0;
  virtual std::uint32_t cycles_until_next_event() = 0;
  // Told after the device was plugged in or removed.
  virtual void connection_changed() {}

  // Raises the serial interrupt on the register file it is plugged into.
  void request_irq();
};

}  // namespace gba
