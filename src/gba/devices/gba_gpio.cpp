/*
 * Merges the pin levels written by the game with those of the attached devices. Writes to the data
 * or direction register end in latch_driven(), which stores the device outputs in driven; reads
 * mix that stored value with the data latch and change no state. Attach order decides which device
 * wins a shared pin.
 */
#include "gba/devices/gba_gpio.h"

namespace gba {

namespace {
constexpr std::uint8_t kGpioControlReadValue = 1;
}  // namespace

void GpioPort::attach(GpioDevice* device) {
  if (device == nullptr || device_count >= kGpioMaxDevices) return;
  for (std::int32_t i = 0; i < device_count; ++i) {
    if (devices[i] == device) return;
  }
  devices[device_count++] = device;
}

bool GpioPort::active() const {
  for (std::int32_t i = 0; i < device_count; ++i) {
    if (devices[i]->gpio_active()) return true;
  }
  return false;
}

std::uint8_t GpioPort::read_data() const {
  // Latch 0b1010, direction 0b0011 and driven 0b0100 read as 0b0110.
  return static_cast<std::uint8_t>((data_latch & direction) | (driven & ~direction & kGpioPinMask));
}

std::uint8_t GpioPort::read(std::uint32_t offset) const {
  if (!read_enabled) return 0;
  switch (offset) {
    case kGpioData: return read_data();
    case kGpioDirection: return direction;
    case kGpioControl: return kGpioControlReadValue;
    default: return 0;
  }
}

void GpioPort::write(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kGpioData:
      data_latch = value & kGpioPinMask;
      for (std::int32_t i = 0; i < device_count; ++i) {
        // Devices take the new pins before latch_driven() samples them, so a bit shifted out by
        // this write is readable at once.
        if (devices[i]->gpio_active()) devices[i]->gpio_write(data_latch);
      }
      latch_driven();
      break;
    case kGpioDirection:
      direction = value & kGpioPinMask;
      latch_driven();
      break;
    case kGpioControl: read_enabled = (value & 1u) != 0; break;
    default: break;
  }
}

void GpioPort::latch_driven() {
  std::uint8_t levels = 0;
  for (int pin = 0; pin < kGpioPinCount; ++pin) {
    if (direction & (1u << pin)) continue;  // the game drives this pin
    for (std::int32_t i = 0; i < device_count; ++i) {
      if (!devices[i]->gpio_active()) continue;
      const std::int32_t level = devices[i]->gpio_drive(static_cast<std::uint8_t>(pin));
      if (level < 0) continue;
      // The first active device with a level settles the pin; a pin without one stays 0.
      levels |= static_cast<std::uint8_t>((level & 1) << pin);
      break;
    }
  }
  driven = levels;
}

}  // namespace gba
