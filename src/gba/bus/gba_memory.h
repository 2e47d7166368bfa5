// The guest memory map as regions: which region an address falls in, its offset inside the
// region (mirroring included), and the region's display name.
#pragma once

#include <cstdint>

namespace gba {

enum class Region : std::uint8_t {
  BIOS = 0,
  EWRAM = 1,
  IWRAM = 2,
  IO = 3,
  PAL = 4,
  VRAM = 5,
  OAM = 6,
  ROM = 7,
  SAVE = 8,
  OPENBUS = 9,
  UNKNOWN = 10,
};

inline constexpr std::uint32_t kBiosSize = 0x4000;
inline constexpr std::uint32_t kEwramMask = 0x3FFFF;    // 256 KiB, repeating
inline constexpr std::uint32_t kIwramMask = 0x7FFF;     // 32 KiB, repeating
inline constexpr std::uint32_t kIoBase = 0x04000000;
inline constexpr std::uint32_t kPaletteMask = 0x3FF;    // 1 KiB, repeating
inline constexpr std::uint32_t kVramMask = 0x1FFFF;     // 128 KiB window over 96 KiB
// VRAM's last 32 KiB of the window repeat its sprite half: 0x18000-0x1FFFF answer as
// 0x10000-0x17FFF.
inline constexpr std::uint32_t kVramStorageEnd = 0x18000;
inline constexpr std::uint32_t kVramUpperMirrorDelta = 0x8000;
inline constexpr std::uint32_t kOamMask = 0x3FF;        // 1 KiB, repeating
inline constexpr std::uint32_t kRomMask = 0x1FFFFFF;    // 32 MiB window, three times
inline constexpr std::uint32_t kSaveBase = 0x0E000000;

// The storage offset of a VRAM address, the upper mirror folded in.
constexpr std::uint32_t vram_offset(std::uint32_t address) {
  const std::uint32_t offset = address & kVramMask;
  return offset >= kVramStorageEnd ? offset - kVramUpperMirrorDelta : offset;
}

Region classify(std::uint32_t address);
std::uint32_t resolve_offset(std::uint32_t address, Region region);
const char* region_name(Region region);

}  // namespace gba
