/*
 * Computes the checksum bytewise, each input byte picking an entry of a table built at compile
 * time.
 */
#include "gba/digest/crc32.h"

#include <array>

namespace gba {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Entry 128 shifts down to 1 in seven steps, and the eighth leaves the polynomial itself.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (kPolynomial ^ (c >> 1)) : (c >> 1);
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

}  // namespace

std::uint32_t crc32(const void* data, std::uint64_t size, std::uint32_t previous) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Undoes the previous call's final inversion so the register continues where it stopped; 0 gives
  // all ones.
  std::uint32_t reg = previous ^ 0xFFFFFFFFu;
  for (std::uint64_t i = 0; i < size; ++i) reg = kTable[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
  return reg ^ 0xFFFFFFFFu;
}

}  // namespace gba
