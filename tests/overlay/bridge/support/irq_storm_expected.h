// What the interrupt-storm cartridge must leave at 0x02000000, computed here from its
// algorithm, independently of any way of running it.
#pragma once

#include <cstdint>
#include <vector>

namespace bridge_test::irq_storm {

inline constexpr std::uint32_t kResults = 0x02000000;
inline constexpr std::uint32_t kDoneWord = kResults + 12;
inline constexpr std::uint32_t kDoneMagic = 0x600DF00D;
inline constexpr std::uint32_t kIterations = 1500;
inline constexpr std::uint32_t kIrqTarget = 600;
inline constexpr std::uint64_t kMaxCycles = 200'000'000;  // about 12 seconds of guest time

// The functions and the BIOS interrupt return the partial family leaves out.
inline constexpr std::uint32_t kBiosIrqReturn = 0x00000030;
inline constexpr std::uint32_t kCartBase = 0x08000000;
inline constexpr std::uint32_t kMixThumb = 0x08000300;
inline constexpr std::uint32_t kArmMix = 0x08000400;
inline constexpr std::uint32_t kIrqHandler = 0x08000500;

inline std::uint32_t main_checksum() {
  std::uint32_t acc = 0;
  for (std::uint32_t i = kIterations; i >= 1; --i) {
    acc = acc * 3 + 7;
    const std::uint32_t quotient = ((acc & 0xFFFF) + 100) / ((i & 7) + 1);
    acc = (acc ^ (quotient << 8)) + i;
  }
  return acc;
}

inline std::uint32_t handler_checksum() {
  std::uint32_t sum = 0;
  for (std::uint32_t count = 1; count <= kIrqTarget; ++count) {
    sum = count ^ ((sum >> 3) | (sum << 29));
    sum += count << 2;
  }
  return sum;
}

}  // namespace bridge_test::irq_storm
