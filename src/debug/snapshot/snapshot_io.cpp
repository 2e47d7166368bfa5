/*
 * Converts integers to and from little-endian bytes by shifting, so the result does not depend on
 * the host's byte order. Multi-byte reads go through read_le to u8, where a shortage clears ok.
 * Fields must be read in the order and widths they were written.
 */
#include "debug/snapshot/snapshot_io.h"

#include <cstring>

namespace gbavantro::debug {

void SnapshotWriter::u16(std::uint16_t value) {
  buffer.push_back(static_cast<std::uint8_t>(value));
  buffer.push_back(static_cast<std::uint8_t>(value >> 8));
}

void SnapshotWriter::u32(std::uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void SnapshotWriter::u64(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void SnapshotWriter::bytes(const void* data, std::size_t count) {
  // An empty run may come with a null pointer, as an empty vector's data() can be.
  if (count == 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  buffer.insert(buffer.end(), p, p + count);
}

std::uint8_t SnapshotReader::u8() {
  if (cur == end) {
    ok = false;
    return 0;
  }
  return *cur++;
}

std::uint64_t SnapshotReader::read_le(int width) {
  std::uint64_t value = 0;
  // With only 0x34 left, a two-byte read gives 0x0034 and clears ok.
  for (int i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(u8()) << (8 * i);
  return value;
}

std::uint16_t SnapshotReader::u16() { return static_cast<std::uint16_t>(read_le(2)); }
std::uint32_t SnapshotReader::u32() { return static_cast<std::uint32_t>(read_le(4)); }
std::uint64_t SnapshotReader::u64() { return read_le(8); }

void SnapshotReader::bytes(void* dest, std::size_t count) {
  if (count == 0) return;
  if (remaining() < count) {
    std::memset(dest, 0, count);
    ok = false;
    return;
  }
  std::memcpy(dest, cur, count);
  cur += count;
}

}  // namespace gbavantro::debug
