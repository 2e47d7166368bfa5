// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, as zlib and PNG compute it).
#pragma once

#include <cstdint>

namespace gba {

std::uint32_t crc32(const void* data, std::uint64_t size);

}  // namespace gba
