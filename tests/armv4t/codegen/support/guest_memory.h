// The guest memory both sides of the equivalence run on: every byte not yet written reads as a
// fixed hash of its address, so any random address is backed without a 4 GiB array, and every
// write is logged in order. Access cost depends on region, width and sequence so a wrong cycle
// term shows up.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "armv4t/bus.h"

namespace gbavantro::testing {

struct MemoryWrite {
  std::uint32_t address;
  std::uint32_t size;
  std::uint32_t value;
  bool operator==(const MemoryWrite&) const = default;
};

class GuestMemory {
 public:
  std::uint8_t read8(std::uint32_t address) const;
  std::uint16_t read16(std::uint32_t address) const;
  std::uint32_t read32(std::uint32_t address) const;
  void write(std::uint32_t address, std::uint32_t size, std::uint32_t value);

  const std::vector<MemoryWrite>& writes() const { return writes_; }
  void reset();

  static std::uint32_t access_cycles(std::uint32_t address, std::uint32_t size, bool sequential);

 private:
  std::map<std::uint32_t, std::uint8_t> written_;
  std::vector<MemoryWrite> writes_;
};

// The interpreter's view of a GuestMemory.
class GuestMemoryBus final : public armv4t::Bus {
 public:
  explicit GuestMemoryBus(GuestMemory& memory) : memory_(memory) {}
  std::uint8_t read8(std::uint32_t address) override { return memory_.read8(address); }
  std::uint16_t read16(std::uint32_t address) override { return memory_.read16(address); }
  std::uint32_t read32(std::uint32_t address) override { return memory_.read32(address); }
  void write8(std::uint32_t address, std::uint8_t value) override { memory_.write(address, 1, value); }
  void write16(std::uint32_t address, std::uint16_t value) override { memory_.write(address, 2, value); }
  void write32(std::uint32_t address, std::uint32_t value) override { memory_.write(address, 4, value); }
  std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const override {
    return GuestMemory::access_cycles(address, size, sequential);
  }

 private:
  GuestMemory& memory_;
};

}  // namespace gbavantro::testing
