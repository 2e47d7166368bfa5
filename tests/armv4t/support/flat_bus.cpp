/*
 * Backs the interpreter's bus with three byte arrays and counts accesses that miss them or arrive
 * unaligned. Wider reads and writes are split down to read8 and write8, which go through find, so
 * region lookup and stray counting sit in one place. The load, peek and poke methods call find
 * directly and leave the counters untouched.
 */
#include "armv4t/support/flat_bus.h"

namespace armv4t::testing {
namespace {

int size_index(std::uint8_t size) { return size == 4 ? 2 : (size == 2 ? 1 : 0); }

}  // namespace

FlatBus::FlatBus() : low_(kLowSize), ewram_(kEwramSize), iwram_(kIwramSize) {}

// Reuses the const lookup; casting const away is valid because this overload is only reached on a
// non-const object.
std::uint8_t* FlatBus::find(std::uint32_t address) {
  return const_cast<std::uint8_t*>(static_cast<const FlatBus*>(this)->find(address));
}

const std::uint8_t* FlatBus::find(std::uint32_t address) const {
  // Unsigned wraparound lets one comparison test both ends: 0x01FFFFFF - 0x02000000 gives
  // 0xFFFFFFFF, which is not below the size.
  if (address - kLowBase < kLowSize) return &low_[address - kLowBase];
  if (address - kEwramBase < kEwramSize) return &ewram_[address - kEwramBase];
  if (address - kIwramBase < kIwramSize) return &iwram_[address - kIwramBase];
  return nullptr;
}

std::uint8_t FlatBus::read8(std::uint32_t address) {
  const std::uint8_t* p = find(address);
  if (p == nullptr) {
    ++stray_accesses;
    return 0;
  }
  return *p;
}

std::uint16_t FlatBus::read16(std::uint32_t address) {
  if ((address & 1u) != 0) ++misaligned_accesses;
  // Little-endian, low byte first. A halfword wholly outside memory counts as two stray accesses,
  // a word as four.
  return static_cast<std::uint16_t>(read8(address) | read8(address + 1) << 8);
}

std::uint32_t FlatBus::read32(std::uint32_t address) {
  if ((address & 3u) != 0) ++misaligned_accesses;
  // Clearing bit 0 keeps read16 from counting the same misaligned word again: 0x1003 is counted
  // once and read from 0x1002.
  return static_cast<std::uint32_t>(read16(address & ~1u)) |
         static_cast<std::uint32_t>(read16((address & ~1u) + 2)) << 16;
}

void FlatBus::write8(std::uint32_t address, std::uint8_t value) {
  // Dropped writes count here too.
  ++writes;
  std::uint8_t* p = find(address);
  if (p == nullptr) {
    ++stray_accesses;
    return;
  }
  *p = value;
}

void FlatBus::write16(std::uint32_t address, std::uint16_t value) {
  if ((address & 1u) != 0) ++misaligned_accesses;
  write8(address, static_cast<std::uint8_t>(value));
  write8(address + 1, static_cast<std::uint8_t>(value >> 8));
  // The two write8 calls added 2, so taking 1 back leaves one write per halfword; write32 does the
  // same over its two halves.
  writes -= 1;
}

void FlatBus::write32(std::uint32_t address, std::uint32_t value) {
  if ((address & 3u) != 0) ++misaligned_accesses;
  write16(address & ~1u, static_cast<std::uint16_t>(value));
  write16((address & ~1u) + 2, static_cast<std::uint16_t>(value >> 16));
  writes -= 1;
}

std::uint32_t FlatBus::access_cycles(std::uint32_t address, std::uint8_t size,
                                     bool sequential) const {
  // Queries are recorded only while a test has switched logging on; the log is mutable because
  // this method is const.
  if (log_cycle_queries) cycle_queries.push_back({address, size, sequential});
  const int index = size_index(size);
  return sequential ? seq_cycles[index] : nonseq_cycles[index];
}

void FlatBus::load(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t* p = find(address + static_cast<std::uint32_t>(i));
    if (p != nullptr) *p = bytes[i];
  }
}

void FlatBus::poke32(std::uint32_t address, std::uint32_t value) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::uint8_t* p = find(address + i);
    // Stores the low byte first, so 0x12345678 becomes 78 56 34 12. The address need not be
    // aligned, and bytes outside memory are skipped.
    if (p != nullptr) *p = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint32_t FlatBus::peek32(std::uint32_t address) const {
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint8_t* p = find(address + i);
    value |= static_cast<std::uint32_t>(p != nullptr ? *p : 0) << (8 * i);
  }
  return value;
}

std::uint8_t FlatBus::peek8(std::uint32_t address) const {
  const std::uint8_t* p = find(address);
  return p != nullptr ? *p : 0;
}

}  // namespace armv4t::testing
