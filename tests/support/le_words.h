// Little-endian 32-bit words at byte offsets of an image, the order the guest stores them in, as
// the test cartridges leave them in their battery saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gbavantro::testing {

inline void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

}  // namespace gbavantro::testing
