// Large-ROM mapper: the first 8 KiB of the cartridge window is sixteen 512-byte pages that the
// guest can point anywhere in an image larger than the 32 MiB window. It also bounds every
// ordinary ROM access by the image size, so the bus asks it for every cartridge read.
#pragma once

#include <array>
#include <cstdint>

#include "debug/snapshot/snapshot_io.h"

namespace gba {

class GbaMatrixMemory {
 public:
  static constexpr std::uint32_t kPageSize = 0x200;
  static constexpr std::uint32_t kPageCount = 16;
  static constexpr std::uint32_t kApertureSize = kPageSize * kPageCount;  // 0x2000
  static constexpr std::uint64_t kWindowSize = 0x2000000;  // images above this may map pages
  static constexpr std::uint32_t kGameCodeOffset = 0xAC;
  static constexpr std::uint8_t kMapperGameCodeLetter = 'M';
  static constexpr std::uint32_t kRegisterBlockMask = 0x1FFFF00;
  static constexpr std::uint32_t kRegisterBlock = 0x800100;
  static constexpr std::uint32_t kRegisterSelectMask = 0x3C;
  static constexpr std::uint32_t kRegCommand = 0x00;
  static constexpr std::uint32_t kRegSource = 0x04;
  static constexpr std::uint32_t kRegDest = 0x08;
  static constexpr std::uint32_t kRegSize = 0x0C;
  static constexpr std::uint32_t kCommandRemap = 0x01;
  static constexpr std::uint32_t kCommandRemapAlt = 0x11;
  static constexpr std::uint32_t kSourceMask = 0x3FFFFFF;
  static constexpr std::uint32_t kDestMask = 0x7FFFFF;
  static constexpr std::uint32_t kSourceHighKeep = 0x3FF0000;
  static constexpr std::uint32_t kDestHighKeep = 0x7F0000;
  static constexpr std::uint32_t kRemapFieldMask = 0x1E00;  // page-aligned and inside the aperture
  static constexpr std::size_t kPayloadSize = 97;

  bool enabled = false;
  std::uint64_t rom_size = 0;
  std::uint32_t command = 0;
  std::uint32_t source = 0;
  std::uint32_t dest = 0;
  std::uint32_t size = 0;
  std::uint32_t remap_count = 0;
  std::uint32_t mapped_end = 0;
  std::array<std::uint32_t, kPageCount> pages{};

  void configure(const std::uint8_t* rom, std::uint64_t image_size);
  void reset();

  // Where `width` bytes at window offset `offset` lie in the image; false beyond its end.
  bool translate(std::uint64_t offset, std::uint64_t width, std::uint64_t* out) const {
    if (out == nullptr || width == 0) return false;
    if (enabled && offset < kApertureSize) {
      offset = pages[offset / kPageSize] + (offset & (kPageSize - 1));
    }
    if (offset > rom_size || rom_size - offset < width) return false;
    *out = offset;
    return true;
  }

  static bool is_register_address(std::uint32_t address) {
    return (address & kRegisterBlockMask) == kRegisterBlock;
  }

  void write16(std::uint32_t address, std::uint16_t value);
  void write32(std::uint32_t address, std::uint32_t value);
  void write_register(std::uint32_t index, std::uint32_t value);
  bool remap();

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

 private:
  void load_disabled_defaults();
  void load_enabled_defaults();
  void apply_command(std::uint32_t value);
};

}  // namespace gba
