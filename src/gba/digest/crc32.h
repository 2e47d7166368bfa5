// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, as zlib and PNG compute it).
#pragma once

#include <cstdint>

namespace gba {

// previous is the CRC of the data before this piece (0 for none): crc32(b, n, crc32(a, m)) is the
// CRC of a followed by b, so a large file can be taken a piece at a time.
std::uint32_t crc32(const void* data, std::uint64_t size, std::uint32_t previous = 0);

}  // namespace gba
