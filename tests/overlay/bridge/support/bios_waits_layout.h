// Where the BIOS-waits cartridge (carts/bios_waits.s) leaves its results, and the BIOS
// addresses its runs are judged by.
#pragma once

#include <cstdint>

namespace bridge_test::bios_waits {

inline constexpr std::uint32_t kResults = 0x02000000;  // frames, VBlanks, timer IRQs, checksum, done
inline constexpr std::uint32_t kResultWords = 5;
inline constexpr std::uint32_t kDoneWord = kResults + 16;
inline constexpr std::uint32_t kDoneMagic = 0x5EE9D0E5;
inline constexpr std::uint32_t kFrames = 48;
inline constexpr std::uint64_t kMaxCycles = 100'000'000;  // about six seconds of guest time

inline constexpr std::uint32_t kBiosIrqReturn = 0x00000030;  // left out with the call bodies
inline constexpr std::uint32_t kBiosSwiReturn = 0x00000080;  // where every call body returns
inline constexpr std::uint32_t kBiosEnd = 0x4000;

}  // namespace bridge_test::bios_waits
