// The serial port: a lone console by default (an internal-clock transfer runs for its fixed
// time and reads all ones, as if nobody answered), or a plugged link partner that takes over
// every serial register and the port's timing.
#include "gba/io/gba_serial_device.h"

#include <stdexcept>

#include "gba/io/gba_io.h"

namespace gba {

using namespace io;

namespace {

// Transfer time in cycles, indexed by SIOCNT bit 1 (2 MHz clock) plus twice bit 12 (32-bit):
// 8 bits at 256 kHz, 8 bits at 2 MHz, 32 bits at 256 kHz, 32 bits at 2 MHz.
constexpr std::uint32_t kSioCycles[4] = {512, 64, 2048, 256};
constexpr std::uint32_t kNoEvent = 0xFFFFFFFF;
constexpr std::uint32_t kNoPartnerData = 0xFFFFFFFF;

std::uint32_t transfer_cycles(std::uint16_t siocnt) {
  const unsigned fast = (siocnt & kSiocntFastClock) != 0 ? 1 : 0;
  const unsigned wide = (siocnt & kSiocntWide) != 0 ? 1 : 0;
  return kSioCycles[fast + 2 * wide];
}

}  // namespace

GbaSerialDevice::~GbaSerialDevice() {
  if (io == nullptr) return;
  io->serial = nullptr;
  io->sio_active = false;
  io->sio_remaining = 0;
  io = nullptr;
}

void GbaSerialDevice::request_irq() {
  if (io != nullptr) io->request_irq(kIrqSerial);
}

void GbaIo::detach_serial_device() {
  GbaSerialDevice* old = serial;
  serial = nullptr;
  old->io = nullptr;
  old->connection_changed();
}

void GbaIo::set_serial_device(GbaSerialDevice* device) {
  if (device == serial) return;
  if (device != nullptr && device->io != nullptr) {
    throw std::logic_error("serial device already belongs to a GBA");
  }
  if (serial != nullptr) detach_serial_device();
  sio_active = false;
  sio_remaining = 0;
  if (device == nullptr) return;
  serial = device;
  device->io = this;
  device->connection_changed();
}

void GbaIo::write_siocnt(std::uint16_t value) {
  const std::uint16_t before = load16(SIOCNT);
  store16(SIOCNT, value);
  // An external-clock start only sets busy: with no partner to clock it, it never completes.
  const bool start_edge = (before & kSiocntStart) == 0 && (value & kSiocntStart) != 0;
  if (start_edge && (value & kSiocntInternalClock) != 0 && !sio_active) {
    sio_active = true;
    sio_remaining = transfer_cycles(value);
  }
}

void GbaIo::advance_sio(std::uint32_t cycles) {
  if (serial != nullptr) {
    serial->tick(cycles);
    return;
  }
  if (!sio_active) return;
  if (cycles < sio_remaining) {
    sio_remaining -= cycles;
    return;
  }
  sio_active = false;
  sio_remaining = 0;
  store32(SIODATA32, kNoPartnerData);
  const std::uint16_t siocnt = load16(SIOCNT);
  store16(SIOCNT, static_cast<std::uint16_t>(siocnt & ~kSiocntStart));
  if ((siocnt & kSiocntIrqEnable) != 0) request_irq(kIrqSerial);
}

std::uint32_t GbaIo::sio_event_distance() const {
  if (serial != nullptr) return serial->cycles_until_next_event();
  if (!sio_active) return kNoEvent;
  return sio_remaining == 0 ? 1 : sio_remaining;
}

}  // namespace gba
