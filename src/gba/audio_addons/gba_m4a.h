// The game's sound driver as seen from outside: where its mixing routine was recognised in the
// ROM image, and a one-line JSON picture of its live state in guest memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gba {

class GbaBus;

inline constexpr std::size_t kMp2kMaxDrivers = 4;  // detection keeps at most this many

// One detected driver instance.
struct Mp2kSig {
  std::uint64_t sound_main_off = 0;  // byte offset in the ROM image where it was recognised
  std::uint32_t sound_main_ram = 0;  // RAM address of the mixing routine, bit 0 set for Thumb
};

// Pure function of the ROM bytes: at most four entries, in ROM order, distinct RAM addresses.
std::vector<Mp2kSig> mp2k_detect(const std::uint8_t* rom, std::size_t size);

// Appends one JSON object (no line break) describing the driver state that the word at
// 0x03007FF0 points to, read through the bus's side-effect-free peeks. Call it on the game's
// thread or with the guest parked.
void mp2k_dump_live(const GbaBus& bus, std::string& out);

}  // namespace gba
