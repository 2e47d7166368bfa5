// The user's dump of the console BIOS: exactly 16 KiB, loaded once, verified by SHA-1, and read
// by the bus at guest addresses 0x00000000-0x00003FFF. Whether a BIOS read is let through (the
// read protection and its latch) is the bus's business; this class only serves image bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gba {

inline constexpr std::uint32_t kBiosImageSize = 0x4000;

class GbaBios {
 public:
  bool loaded = false;  // a verified image is held; every read returns 0 until then
  std::array<std::uint8_t, kBiosImageSize> image{};
  std::string sha1_hex;  // digest of the last file of the right size, even when it was refused

  // Reads and verifies the file. An empty expected digest accepts any 16 KiB file; otherwise
  // the lower-case hex digest must match exactly. On failure returns false and, when error is
  // not null, stores the reason there.
  bool load_from_file(const std::string& path, const std::string& expected_sha1,
                      std::string* error);

  // Little-endian values at a byte offset, unaligned allowed; 0 when nothing is loaded or when
  // the access would reach past the image's last byte.
  std::uint32_t read8(std::uint32_t offset) const;
  std::uint32_t read16(std::uint32_t offset) const;
  std::uint32_t read32(std::uint32_t offset) const;
};

}  // namespace gba
