// Little-endian encoding primitives of the save-state payloads: integers of 8 to 64 bits and
// raw byte runs, no alignment, padding or tags. The reader never throws and never reads past
// its end; a shortage (or a payload a component rejects) clears the sticky `ok` flag, and the
// caller decides what that means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gbavantro::debug {

class SnapshotWriter {
 public:
  std::vector<std::uint8_t> buffer;

  void u8(std::uint8_t value) { buffer.push_back(value); }
  void u16(std::uint16_t value);
  void u32(std::uint32_t value);
  void u64(std::uint64_t value);
  void bytes(const void* data, std::size_t count);
};

class SnapshotReader {
 public:
  const std::uint8_t* cur = nullptr;
  const std::uint8_t* end = nullptr;
  bool ok = true;

  SnapshotReader(const std::uint8_t* data, std::size_t count) : cur(data), end(data + count) {}

  std::uint8_t u8();
  // Multi-byte reads consume the bytes still present; missing high bytes read as zero.
  std::uint16_t u16();
  std::uint32_t u32();
  std::uint64_t u64();
  // All or nothing: with fewer than count bytes left the destination is zero-filled, nothing is
  // consumed and ok is cleared.
  void bytes(void* dest, std::size_t count);

  bool at_end() const { return cur == end; }
  std::size_t remaining() const { return static_cast<std::size_t>(end - cur); }

  // A component calls this when a payload breaks one of its invariants (an index out of range,
  // a size it cannot hold), so the load is refused like a short one.
  void invalidate() { ok = false; }

 private:
  std::uint64_t read_le(int width);
};

}  // namespace gbavantro::debug
