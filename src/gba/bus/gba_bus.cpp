// The memory map: region dispatch of every read and write, RAM blocks, the write observer,
// wait states and unmapped-access reports.
#include "gba/bus/gba_bus.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "gba/ppu/gba_ppu_regs.h"
#include "platform/env_switch.h"

RomRead16Override g_rom_read16_override = nullptr;
RomRead32Override g_rom_read32_override = nullptr;

namespace gba {

namespace {

static_assert(std::endian::native == std::endian::little, "RAM blocks are copied as host integers");

// Little-endian value of `width` bytes at `offset` of a block whose size is a power of two. An
// unaligned access in the last bytes of a block wraps within it rather than leaving it.
template <std::size_t N>
std::uint32_t load_le(const std::array<std::uint8_t, N>& block, std::uint32_t offset, std::uint8_t width) {
  static_assert((N & (N - 1)) == 0);
  if (offset + width <= N) {
    if (width == 1) return block[offset];
    if (width == 2) {
      std::uint16_t half;
      std::memcpy(&half, &block[offset], sizeof half);
      return half;
    }
    std::uint32_t word;
    std::memcpy(&word, &block[offset], sizeof word);
    return word;
  }
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < width; ++i) value |= std::uint32_t{block[(offset + i) & (N - 1)]} << (8 * i);
  return value;
}

template <std::size_t N>
void store_le(std::array<std::uint8_t, N>& block, std::uint32_t offset, std::uint32_t value, std::uint8_t width) {
  static_assert((N & (N - 1)) == 0);
  if (offset + width <= N) {
    if (width == 1) {
      block[offset] = static_cast<std::uint8_t>(value);
    } else if (width == 2) {
      const auto half = static_cast<std::uint16_t>(value);
      std::memcpy(&block[offset], &half, sizeof half);
    } else {
      std::memcpy(&block[offset], &value, sizeof value);
    }
    return;
  }
  for (std::uint32_t i = 0; i < width; ++i) block[(offset + i) & (N - 1)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// VRAM is 96 KiB, not a power of two; the locator folds the window's top 32 KiB onto the sprite
// half, so only an unaligned access straddling the fold needs byte-by-byte mapping.
std::uint32_t load_vram(const std::array<std::uint8_t, kVramSize>& vram, std::uint32_t offset, std::uint8_t width) {
  std::uint32_t value = 0;
  if (offset + width <= kVramSize) {
    std::memcpy(&value, &vram[offset], width);
    return value;
  }
  for (std::uint32_t i = 0; i < width; ++i) value |= std::uint32_t{vram[vram_offset(offset + i)]} << (8 * i);
  return value;
}

void store_vram(std::array<std::uint8_t, kVramSize>& vram, std::uint32_t offset, std::uint32_t value, std::uint8_t width) {
  if (offset + width <= kVramSize) {
    std::memcpy(&vram[offset], &value, width);
    return;
  }
  for (std::uint32_t i = 0; i < width; ++i) vram[vram_offset(offset + i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Palette RAM and VRAM sit on a 16-bit bus: a byte write lands in both bytes of its halfword.
template <std::size_t N>
void store_byte_twice(std::array<std::uint8_t, N>& block, std::uint32_t offset, std::uint32_t value) {
  const std::uint32_t even = offset & ~1u;
  block[even] = static_cast<std::uint8_t>(value);
  block[even + 1] = static_cast<std::uint8_t>(value);
}

// Sprite tiles start at 0x10000 in the tiled modes and at 0x14000 in the bitmap modes; byte
// writes there (as to OAM) are dropped.
constexpr std::uint32_t kObjVramTiled = 0x10000;
constexpr std::uint32_t kObjVramBitmap = 0x14000;

// The part of a bus-width value an access of `width` sees at `address`.
std::uint32_t lane_of(std::uint32_t word, std::uint32_t address, std::uint8_t width) {
  switch (width) {
    case 1: return (word >> ((address & 3u) * 8)) & 0xFFu;
    case 2: return (word >> ((address & 2u) * 8)) & 0xFFFFu;
    default: return word;
  }
}

// Wait states by address bits 24-27, the same for every WAITCNT setting.
struct WaitStates {
  std::uint8_t narrow_sequential;
  std::uint8_t narrow_nonsequential;
  std::uint8_t wide_sequential;
  std::uint8_t wide_nonsequential;
};
constexpr WaitStates kWaitStates[16] = {
    //  8/16 S, 8/16 N, 32 S, 32 N
    {1, 1, 1, 1},  // 0x0 BIOS
    {1, 1, 1, 1},  // 0x1
    {3, 3, 6, 6},  // 0x2 EWRAM
    {1, 1, 1, 1},  // 0x3 IWRAM
    {1, 1, 1, 1},  // 0x4 I/O
    {1, 1, 2, 2},  // 0x5 palette
    {1, 1, 2, 2},  // 0x6 VRAM
    {1, 1, 1, 1},  // 0x7 OAM
    {3, 5, 6, 8},  // 0x8 ROM
    {3, 5, 6, 8},  // 0x9 ROM
    {3, 5, 6, 8},  // 0xA ROM
    {3, 5, 6, 8},  // 0xB ROM
    {3, 5, 6, 8},  // 0xC ROM
    {3, 5, 6, 8},  // 0xD ROM
    {5, 5, 5, 5},  // 0xE save
    {1, 1, 1, 1},  // 0xF
};
constexpr unsigned kRegionNibbleShift = 24;
constexpr std::uint32_t kRegionNibbleMask = 0xF;
constexpr std::uint8_t kWordBytes = 4;

}  // namespace

GbaBus::GbaBus() { io.audio = &audio; }

std::uint32_t GbaBus::access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const {
  const WaitStates& w = kWaitStates[(address >> kRegionNibbleShift) & kRegionNibbleMask];
  if (size == kWordBytes) return sequential ? w.wide_sequential : w.wide_nonsequential;
  return sequential ? w.narrow_sequential : w.narrow_nonsequential;
}

void GbaBus::log_unmapped(std::uint32_t address, std::uint32_t value, bool write, std::uint8_t width) {
  ++unmapped_accesses;
  // Looked up at every report so a tool can switch it on in a running process.
  if (!gbavantro::env::is_on("GBAVANTRO_LOG_UNMAPPED", gbavantro::env::Rule::kPresence)) return;
  std::fprintf(stderr, "[gba:bus] UNMAPPED %s%u @ 0x%08x = 0x%x\n", write ? "W" : "R", unsigned{width}, address,
               value);
}

std::uint32_t GbaBus::read(std::uint32_t address, std::uint8_t width) {
  const auto [region, offset] = locate_address(address);
  switch (region) {
    case Region::BIOS: return read_bios(address, width);
    case Region::EWRAM: return load_le(ewram, offset, width);
    case Region::IWRAM: return load_le(iwram, offset, width);
    case Region::PAL: return load_le(palette, offset, width);
    case Region::OAM: return load_le(oam, offset, width);
    case Region::VRAM: return load_vram(vram, offset, width);
    case Region::IO:
      if (write_observer != nullptr) write_observer->on_bus_read(address);
      if (width == 1) return io.read8(offset);
      if (width == 2) return io.read16(offset);
      return io.read32(offset);
    case Region::ROM: return read_rom(address, width);
    case Region::SAVE: return read_save(address, offset, width);
    case Region::OPENBUS:
    case Region::UNKNOWN: break;
  }
  const std::uint32_t word = prefetch_word(cpu_pc, cpu_thumb);
  log_unmapped(address, word, false, width);
  return lane_of(word, address, width);
}

std::uint8_t GbaBus::read8(std::uint32_t address) { return static_cast<std::uint8_t>(read(address, 1)); }
std::uint16_t GbaBus::read16(std::uint32_t address) { return static_cast<std::uint16_t>(read(address, 2)); }
std::uint32_t GbaBus::read32(std::uint32_t address) { return read(address, 4); }

std::uint32_t GbaBus::peek(std::uint32_t address, std::uint8_t width) const {
  const auto [region, offset] = locate_address(address);
  switch (region) {
    case Region::BIOS: return peek_bios(address, width);
    case Region::EWRAM: return load_le(ewram, offset, width);
    case Region::IWRAM: return load_le(iwram, offset, width);
    case Region::PAL: return load_le(palette, offset, width);
    case Region::OAM: return load_le(oam, offset, width);
    case Region::VRAM: return load_vram(vram, offset, width);
    case Region::IO:
      if (width == 1) return io.peek8(offset);
      if (width == 2) return io.peek16(offset);
      return io.peek32(offset);
    case Region::ROM: return peek_rom(address, width);
    case Region::SAVE: return peek_save(offset, width);
    case Region::OPENBUS:
    case Region::UNKNOWN: break;
  }
  return lane_of(prefetch_word(cpu_pc, cpu_thumb), address, width);
}

std::uint8_t GbaBus::peek8(std::uint32_t address) const { return static_cast<std::uint8_t>(peek(address, 1)); }
std::uint16_t GbaBus::peek16(std::uint32_t address) const { return static_cast<std::uint16_t>(peek(address, 2)); }
std::uint32_t GbaBus::peek32(std::uint32_t address) const { return peek(address, 4); }

bool GbaBus::observe_write(Region region, std::uint32_t offset, std::uint32_t address, std::uint8_t width,
                           std::uint32_t value) {
  ObservedRegion code = ObservedRegion::kOther;
  std::uint32_t old_value = 0;
  const auto old_from = [&](const std::uint8_t* block, std::size_t size) {
    if (std::size_t{offset} + width > size) return std::uint32_t{0};
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < width; ++i) v |= std::uint32_t{block[offset + i]} << (8 * i);
    return v;
  };
  switch (region) {
    case Region::EWRAM: code = ObservedRegion::kEwram; old_value = old_from(ewram.data(), ewram.size()); break;
    case Region::IWRAM: code = ObservedRegion::kIwram; old_value = old_from(iwram.data(), iwram.size()); break;
    case Region::PAL: code = ObservedRegion::kPalette; old_value = old_from(palette.data(), palette.size()); break;
    case Region::VRAM: code = ObservedRegion::kVram; old_value = old_from(vram.data(), vram.size()); break;
    case Region::OAM: code = ObservedRegion::kOam; old_value = old_from(oam.data(), oam.size()); break;
    default: break;
  }
  return write_observer->on_bus_write(static_cast<std::uint8_t>(code), offset, address, width, old_value, value);
}

void GbaBus::write(std::uint32_t address, std::uint32_t value, std::uint8_t width) {
  const auto [region, offset] = locate_address(address);
  if (write_observer != nullptr && observe_write(region, offset, address, width, value)) return;
  switch (region) {
    case Region::BIOS: return;  // read-only, and silently so
    case Region::EWRAM: store_le(ewram, offset, value, width); return;
    case Region::IWRAM: store_le(iwram, offset, value, width); return;
    case Region::PAL:
      if (width == 1) store_byte_twice(palette, offset, value);
      else store_le(palette, offset, value, width);
      return;
    case Region::OAM:
      if (width != 1) store_le(oam, offset, value, width);
      return;
    case Region::VRAM:
      if (width != 1) store_vram(vram, offset, value, width);
      else if (offset < obj_vram_start()) store_byte_twice(vram, offset, value);
      return;
    case Region::IO:
      if (width == 1) io.write8(offset, static_cast<std::uint8_t>(value));
      else if (width == 2) io.write16(offset, static_cast<std::uint16_t>(value));
      else io.write32(offset, value);
      return;
    case Region::ROM: write_rom(address, value, width); return;
    case Region::SAVE: write_save(address, offset, value, width); return;
    case Region::OPENBUS:
    case Region::UNKNOWN: break;
  }
  log_unmapped(address, value, true, width);
}

std::uint32_t GbaBus::obj_vram_start() const {
  const std::uint32_t mode = io.load16(io::DISPCNT) & video::kDispcntModeMask;
  return mode >= video::kFirstBitmapMode ? kObjVramBitmap : kObjVramTiled;
}

void GbaBus::write8(std::uint32_t address, std::uint8_t value) { write(address, value, 1); }
void GbaBus::write16(std::uint32_t address, std::uint16_t value) { write(address, value, 2); }
void GbaBus::write32(std::uint32_t address, std::uint32_t value) { write(address, value, 4); }

}  // namespace gba
