/*
 * Backs reads with a sparse map of written bytes laid over a computed background, so a read needs
 * no setup and changes nothing. Wider reads are built from read8, low byte first, and so may mix
 * written and unwritten bytes at any alignment. A write updates the map and the log together, and
 * reset empties both.
 */
#include "armv4t/codegen/support/guest_memory.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kHashMultiplier = 0x9E3779B1u;
constexpr std::uint32_t kRegionShift = 24;
constexpr std::uint32_t kRegionCostMask = 3;

std::uint8_t unwritten_byte(std::uint32_t address) {
  const std::uint32_t h = (address ^ (address >> 13)) * kHashMultiplier;
  return static_cast<std::uint8_t>(h >> 24);
}

}  // namespace

std::uint8_t GuestMemory::read8(std::uint32_t address) const {
  const auto it = written_.find(address);
  return it != written_.end() ? it->second : unwritten_byte(address);
}

std::uint16_t GuestMemory::read16(std::uint32_t address) const {
  return static_cast<std::uint16_t>(read8(address) | (read8(address + 1) << 8));
}

std::uint32_t GuestMemory::read32(std::uint32_t address) const {
  return static_cast<std::uint32_t>(read16(address)) | (static_cast<std::uint32_t>(read16(address + 2)) << 16);
}

void GuestMemory::write(std::uint32_t address, std::uint32_t size, std::uint32_t value) {
  // The log keeps the value as passed, even bits above size, while the map takes only the low size
  // bytes.
  writes_.push_back({address, size, value});
  for (std::uint32_t i = 0; i < size; ++i) written_[address + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void GuestMemory::reset() {
  written_.clear();
  writes_.clear();
}

std::uint32_t GuestMemory::access_cycles(std::uint32_t address, std::uint32_t size, bool sequential) {
  // Only the low two bits of the top address byte count: a non-sequential word costs 1+3+1+2 = 7
  // at 0x03000000 but 1+0+1+2 = 4 at 0x08000000.
  const std::uint32_t region = (address >> kRegionShift) & kRegionCostMask;
  return 1 + region + (size == 4 ? 1 : 0) + (sequential ? 0 : 2);
}

}  // namespace gbavantro::testing
