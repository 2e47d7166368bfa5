// The cartridge side of the bus and the BIOS: ROM reads through the large-ROM mapper, the GPIO
// and EEPROM windows inside the ROM range, the save window, BIOS read protection and the
// open-bus value of the instruction stream.
#include "gba/bus/gba_bus.h"

namespace gba {

namespace {

constexpr std::uint32_t kEepromWindowTopByte = 0x0D;
constexpr unsigned kTopByteShift = 24;
constexpr std::uint32_t kLastBiosOffset = kBiosSize - 1;
constexpr std::uint32_t kArmPrefetchAhead = 8;
constexpr std::uint32_t kThumbPrefetchAhead = 4;
// Program counters whose prefetch address lies in the cartridge window 0x08000000-0x0DFFFFFF.
constexpr std::uint32_t kArmCartPcFirst = 0x08000000 - kArmPrefetchAhead;
constexpr std::uint32_t kArmCartPcLast = 0x0E000000 - kArmPrefetchAhead - 1;
constexpr std::uint32_t kThumbCartPcFirst = 0x08000000 - kThumbPrefetchAhead;
constexpr std::uint32_t kThumbCartPcLast = 0x0E000000 - kThumbPrefetchAhead - 1;
constexpr std::uint32_t kHalfwordInBothHalves = 0x10001;
constexpr std::uint16_t kEepromBitMask = 0xFFFF;
constexpr std::uint8_t kByteMask = 0xFF;
constexpr int kEepromDmaChannel = 3;  // the only channel that writes to the cartridge bus

// The GPIO registers occupy ROM offsets 0xC4-0xC9; an access of `width` bytes is theirs when it
// starts at 0xC4 and does not run past the control register.
bool in_gpio_window(std::uint32_t offset, std::uint8_t width) {
  const std::uint32_t last_start = kGpioControl + 1 - (width == 4 ? 3u : width == 2 ? 1u : 0u);
  return offset >= kGpioData && offset <= last_start;
}

// The unit count of the DMA 3 transfer under way toward the EEPROM window, 0 when none is: the
// bits the processor stores there itself come with no count. The enable bit stays set until
// the transfer's last unit has gone out.
std::uint32_t eeprom_transfer_units(const GbaIo& io) {
  const std::uint16_t control = io.load16(io::dma_cnt_h(kEepromDmaChannel));
  const std::uint32_t destination = io.load32(io::dma_dad(kEepromDmaChannel)) & io::kDmaAddressMask;
  if ((control & io::kDmaEnable) == 0 || (destination >> kTopByteShift) != kEepromWindowTopByte) return 0;
  return io.load16(io::dma_cnt_l(kEepromDmaChannel));
}

std::uint32_t replicate_byte(std::uint8_t byte, std::uint8_t width) {
  if (width == 1) return byte;
  if (width == 2) return byte * 0x0101u;
  return byte * 0x01010101u;
}

}  // namespace

std::uint32_t GbaBus::read_bios(std::uint32_t address, std::uint8_t width) {
  const std::uint32_t value = peek_bios(address, width);
  if (width == 4 && bios_readable && bios != nullptr) bios_last_read = value;
  return value;
}

std::uint32_t GbaBus::peek_bios(std::uint32_t address, std::uint8_t width) const {
  // Outside the BIOS the image is protected: reads see the last word the BIOS fetched.
  if (!bios_readable || bios == nullptr) {
    if (width == 4) return bios_latch;
    const unsigned shift = (width == 1 ? (address & 3u) : (address & 2u)) * 8;
    return (bios_latch >> shift) & (width == 1 ? 0xFFu : 0xFFFFu);
  }
  if (width == 1) return bios->read8(address);
  if (width == 2) return bios->read16(address);
  return bios->read32(address);
}

bool GbaBus::rom_image_value(std::uint64_t window_offset, std::uint8_t width, std::uint32_t& value) const {
  std::uint64_t physical = 0;
  if (rom == nullptr || !matrix.translate(window_offset, width, &physical)) return false;
  // translate() bounds the access by the mapper's image size; the bus's own size must agree.
  if (physical > rom_size || rom_size - physical < width) return false;
  value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value |= std::uint32_t{rom[physical + i]} << (8 * i);
  return true;
}

std::uint32_t GbaBus::gpio_value(std::uint32_t offset, std::uint8_t width) const {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value |= std::uint32_t{gpio.read(offset + i)} << (8 * i);
  return value;
}

std::uint32_t GbaBus::read_rom(std::uint32_t address, std::uint8_t width) {
  const std::uint32_t offset = address & kRomMask;
  if (in_gpio_window(offset, width) && gpio.read_enabled && gpio.active()) return gpio_value(offset, width);
  if (save.eeprom_enabled && (address >> kTopByteShift) == kEepromWindowTopByte) return save.eeprom_read_bit();
  return cartridge_value(address, width);
}

// The same answer as read_rom, but the EEPROM's reply stays where it is.
std::uint32_t GbaBus::peek_rom(std::uint32_t address, std::uint8_t width) const {
  const std::uint32_t offset = address & kRomMask;
  if (in_gpio_window(offset, width) && gpio.read_enabled && gpio.active()) return gpio_value(offset, width);
  if (save.eeprom_enabled && (address >> kTopByteShift) == kEepromWindowTopByte) return save.eeprom_peek_bit();
  return cartridge_value(address, width);
}

// The image through the mapper and the read hooks, or past its end the cartridge bus's address
// lines.
std::uint32_t GbaBus::cartridge_value(std::uint32_t address, std::uint8_t width) const {
  const std::uint32_t offset = address & kRomMask;
  std::uint32_t value = 0;
  if (rom_image_value(offset, width, value)) {
    if (width == 2 && g_rom_read16_override != nullptr) {
      std::uint16_t replaced = 0;
      if (g_rom_read16_override(address, static_cast<std::uint16_t>(value), &replaced) != 0) return replaced;
    } else if (width == 4 && g_rom_read32_override != nullptr) {
      std::uint32_t replaced = 0;
      if (g_rom_read32_override(address, value, &replaced) != 0) return replaced;
    }
    return value;
  }
  // Past the image the cartridge bus returns the address lines: halfword n reads n.
  const std::uint32_t halfword_index = offset >> 1;
  switch (width) {
    case 1: return ((offset & 1u) != 0 ? halfword_index >> 8 : halfword_index) & 0xFFu;
    case 2: return halfword_index & 0xFFFFu;
    default: return (halfword_index & 0xFFFFu) | ((halfword_index + 1) << 16);
  }
}

void GbaBus::write_rom(std::uint32_t address, std::uint32_t value, std::uint8_t width) {
  const std::uint32_t offset = address & kRomMask;
  if (matrix.enabled && GbaMatrixMemory::is_register_address(address)) {
    if (width == 2) matrix.write16(address, static_cast<std::uint16_t>(value));
    else if (width == 4) matrix.write32(address, value);
    else log_unmapped(address, value, true, width);
    return;
  }
  // Writes reach the port whether or not its registers read back.
  if (in_gpio_window(offset, width) && gpio.active()) {
    gpio.write(offset, static_cast<std::uint8_t>(value & kByteMask));
    return;
  }
  if (save.eeprom_enabled && (address >> kTopByteShift) == kEepromWindowTopByte) {
    if (save.eeprom_waits_for_size()) save.hear_eeprom_transfer(eeprom_transfer_units(io));
    save.eeprom_write_bit(static_cast<std::uint16_t>(value & kEepromBitMask));
    return;
  }
  log_unmapped(address, value, true, width);
}

std::uint32_t GbaBus::read_save(std::uint32_t address, std::uint32_t offset, std::uint8_t width) {
  // The save chip sits on an 8-bit bus: wider reads see its byte in every lane.
  if (save.sram_enabled) return replicate_byte(save.sram_read(offset), width);
  if (save.flash_enabled) return replicate_byte(save.flash_read(offset), width);
  // No chip answers: the pulled-up data lines read 0xFF, which is what programs probing for a
  // chip look for.
  log_unmapped(address, kErasedByte, false, width);
  return replicate_byte(kErasedByte, width);
}

std::uint32_t GbaBus::peek_save(std::uint32_t offset, std::uint8_t width) const {
  if (save.sram_enabled) return replicate_byte(save.sram_read(offset), width);
  if (save.flash_enabled) return replicate_byte(save.flash_read(offset), width);
  return replicate_byte(kErasedByte, width);  // as read_save, without the unmapped report
}

void GbaBus::write_save(std::uint32_t address, std::uint32_t offset, std::uint32_t value, std::uint8_t width) {
  if (save.sram_enabled) {
    save.sram_write(offset, static_cast<std::uint8_t>(value & kByteMask));
  } else if (save.flash_enabled) {
    save.flash_write(offset, static_cast<std::uint8_t>(value & kByteMask));
  } else {
    log_unmapped(address, value, true, width);
  }
}

std::uint32_t GbaBus::prefetch_word(std::uint32_t pc, bool thumb) const {
  const std::uint32_t ahead = thumb ? kThumbPrefetchAhead : kArmPrefetchAhead;
  // 64-bit sum: a program counter near the top of the address space must not wrap into BIOS.
  const std::uint64_t fetch = std::uint64_t{pc} + ahead;
  const std::uint8_t width = thumb ? 2 : 4;
  if (fetch <= kLastBiosOffset) {
    if (bios == nullptr) return 0;
    const auto at = static_cast<std::uint32_t>(fetch);
    return thumb ? bios->read16(at) * kHalfwordInBothHalves : bios->read32(at);
  }
  const bool in_cart = thumb ? (pc >= kThumbCartPcFirst && pc <= kThumbCartPcLast)
                             : (pc >= kArmCartPcFirst && pc <= kArmCartPcLast);
  if (rom == nullptr || !in_cart) return 0;
  std::uint32_t value = 0;
  if (!rom_image_value(static_cast<std::uint32_t>(fetch) & kRomMask, width, value)) return 0;
  return thumb ? value * kHalfwordInBothHalves : value;
}

}  // namespace gba
