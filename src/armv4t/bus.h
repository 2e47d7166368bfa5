// The memory interface the reference interpreter runs on. The hardware model's bus derives from
// it; tests use flat memories. The interpreter only ever passes aligned addresses to the 16- and
// 32-bit operations: unaligned accesses are resolved (rotated, masked) before they reach here.
#pragma once

#include <cstdint>

namespace armv4t {

class Bus {
 public:
  virtual ~Bus() = default;

  virtual std::uint8_t read8(std::uint32_t address) = 0;
  virtual std::uint16_t read16(std::uint32_t address) = 0;  // even address
  virtual std::uint32_t read32(std::uint32_t address) = 0;  // address aligned to 4
  virtual void write8(std::uint32_t address, std::uint8_t value) = 0;
  virtual void write16(std::uint32_t address, std::uint16_t value) = 0;  // even address
  virtual void write32(std::uint32_t address, std::uint32_t value) = 0;  // aligned to 4

  // Cycles of one access of `size` bytes (1, 2 or 4); a flat memory costs one cycle each.
  virtual std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size,
                                      bool sequential) const;
};

inline std::uint32_t Bus::access_cycles(std::uint32_t, std::uint8_t, bool) const { return 1; }

}  // namespace armv4t
