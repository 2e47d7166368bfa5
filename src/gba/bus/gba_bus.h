// The machine's memory bus: guest RAM, the BIOS and ROM images, and the devices behind the
// memory map (I/O registers, sound unit, save chip, large-ROM mapper, cartridge GPIO port and
// its devices). Every guest load and store goes through it. The wait-state table is fixed and
// does not follow WAITCNT; open-bus reads are modelled from the instruction stream.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "armv4t/bus.h"
#include "debug/snapshot/snapshot_io.h"
#include "gba/audio/gba_audio.h"
#include "gba/cart/gba_bios.h"
#include "gba/devices/gba_gpio.h"
#include "gba/devices/gba_gyro.h"
#include "gba/io/gba_io.h"
#include "gba/bus/gba_matrix_memory.h"
#include "gba/bus/gba_memory.h"
#include "gba/devices/gba_rtc.h"
#include "gba/cart/gba_save.h"
#include "gba/devices/gba_solar.h"

// Process-wide ROM read hooks: given the guest address and the value read from the image, a
// non-zero result replaces the value with the one stored through the pointer. Null by default.
using RomRead16Override = int (*)(std::uint32_t address, std::uint16_t value, std::uint16_t* replaced);
using RomRead32Override = int (*)(std::uint32_t address, std::uint32_t value, std::uint32_t* replaced);
extern RomRead16Override g_rom_read16_override;
extern RomRead32Override g_rom_read32_override;

namespace gba {

inline constexpr std::size_t kEwramSize = 0x40000;
inline constexpr std::size_t kIwramSize = 0x8000;
inline constexpr std::size_t kPaletteSize = 0x400;
inline constexpr std::size_t kVramSize = kVramStorageEnd;  // the window's top 32 KiB mirror 0x10000-0x17FFF
inline constexpr std::size_t kOamSize = 0x400;

// The region and in-region offset of an address, exactly as classify() and resolve_offset()
// give them, computed inline because it sits on every guest access.
struct BusLocation {
  Region region;
  std::uint32_t offset;
};

inline BusLocation locate_address(std::uint32_t address) {
  switch (address >> 24) {
    case 0x00: return address < kBiosSize ? BusLocation{Region::BIOS, address} : BusLocation{Region::OPENBUS, 0};
    case 0x02: return {Region::EWRAM, address & kEwramMask};
    case 0x03: return {Region::IWRAM, address & kIwramMask};
    case 0x04: return {Region::IO, address - kIoBase};
    case 0x05: return {Region::PAL, address & kPaletteMask};
    case 0x06: return {Region::VRAM, vram_offset(address)};
    case 0x07: return {Region::OAM, address & kOamMask};
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: return {Region::ROM, address & kRomMask};
    case 0x0E: case 0x0F: return {Region::SAVE, address - kSaveBase};
    default: return {Region::OPENBUS, 0};  // 0x01, and everything from 0x10000000 up
  }
}

// Region codes given to a write observer.
enum class ObservedRegion : std::uint8_t { kEwram = 0, kIwram = 1, kPalette = 2, kVram = 3, kOam = 4, kOther = 5 };

class BusWriteObserver {
 public:
  virtual ~BusWriteObserver() = default;
  // Returns true to swallow the write.
  virtual bool on_bus_write(std::uint8_t region, std::uint32_t offset, std::uint32_t address,
                            std::uint8_t width, std::uint32_t old_value, std::uint32_t new_value) = 0;
  // Told the address of every I/O read.
  virtual void on_bus_read(std::uint32_t /*address*/) {}
};

class MemoryBus : public armv4t::Bus {
 public:
  virtual void log_unmapped(std::uint32_t address, std::uint32_t value, bool write, std::uint8_t width) = 0;
};

class GbaBus : public MemoryBus {
 public:
  static constexpr std::size_t kSnapshotCoreSize = 395277;  // RAM blocks and the bus's counters
  static constexpr std::size_t kSnapshotSize = 395416;      // with the clock's and the mapper's payloads

  GbaBios* bios = nullptr;
  const std::uint8_t* rom = nullptr;
  std::uint64_t rom_size = 0;
  bool bios_readable = true;     // rewritten by the runtime before every read
  std::uint32_t bios_latch = 0;  // what BIOS reads return while not readable
  std::uint32_t cpu_pc = 0;      // program counter of the access in progress
  bool cpu_thumb = false;
  std::array<std::uint8_t, kEwramSize> ewram{};
  std::array<std::uint8_t, kIwramSize> iwram{};
  std::array<std::uint8_t, kPaletteSize> palette{};
  std::array<std::uint8_t, kVramSize> vram{};
  std::array<std::uint8_t, kOamSize> oam{};
  GbaIo io;
  GbaAudio audio;
  GbaSave save;
  GbaMatrixMemory matrix;
  GbaRtc rtc;
  GbaGyro gyro;
  GpioPort gpio;
  GbaSolarSensor solar;
  std::uint32_t bios_last_read = 0;
  std::uint64_t unmapped_accesses = 0;
  BusWriteObserver* write_observer = nullptr;

  GbaBus();
  ~GbaBus() override = default;
  GbaBus(const GbaBus&) = delete;
  GbaBus& operator=(const GbaBus&) = delete;

  std::uint8_t read8(std::uint32_t address) override;
  std::uint16_t read16(std::uint32_t address) override;
  std::uint32_t read32(std::uint32_t address) override;
  void write8(std::uint32_t address, std::uint8_t value) override;
  void write16(std::uint32_t address, std::uint16_t value) override;
  void write32(std::uint32_t address, std::uint32_t value) override;
  std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const override;
  void log_unmapped(std::uint32_t address, std::uint32_t value, bool write, std::uint8_t width) override;

  // The open-bus value of the instruction stream at pc.
  std::uint32_t prefetch_word(std::uint32_t pc, bool thumb) const;

  // Reads for reports and inspection (the sound-driver dump, the hang dump): guest memory as a
  // read would see it, with none of a read's side effects. The EEPROM window gives the bit the
  // chip would answer next without moving its reply on, I/O registers come from GbaIo::peek*,
  // open bus is the instruction stream's value without being counted or logged, and no BIOS
  // fetch is remembered. Memory is little-endian and wraps within a block as read() does.
  std::uint8_t peek8(std::uint32_t address) const;
  std::uint16_t peek16(std::uint32_t address) const;
  std::uint32_t peek32(std::uint32_t address) const;

  bool observe_write(Region region, std::uint32_t offset, std::uint32_t address, std::uint8_t width,
                     std::uint32_t value);

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

 private:
  std::uint32_t read(std::uint32_t address, std::uint8_t width);
  void write(std::uint32_t address, std::uint32_t value, std::uint8_t width);
  std::uint32_t read_bios(std::uint32_t address, std::uint8_t width);
  std::uint32_t peek(std::uint32_t address, std::uint8_t width) const;
  std::uint32_t read_rom(std::uint32_t address, std::uint8_t width);
  std::uint32_t peek_bios(std::uint32_t address, std::uint8_t width) const;
  std::uint32_t peek_rom(std::uint32_t address, std::uint8_t width) const;
  std::uint32_t peek_save(std::uint32_t offset, std::uint8_t width) const;
  std::uint32_t gpio_value(std::uint32_t offset, std::uint8_t width) const;
  std::uint32_t cartridge_value(std::uint32_t address, std::uint8_t width) const;
  void write_rom(std::uint32_t address, std::uint32_t value, std::uint8_t width);
  std::uint32_t read_save(std::uint32_t address, std::uint32_t offset, std::uint8_t width);
  void write_save(std::uint32_t address, std::uint32_t offset, std::uint32_t value, std::uint8_t width);
  bool rom_image_value(std::uint64_t window_offset, std::uint8_t width, std::uint32_t& value) const;
  std::uint32_t obj_vram_start() const;  // first VRAM offset of sprite tiles in the current mode
};

}  // namespace gba
