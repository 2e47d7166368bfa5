// SHA-1 (FIPS 180-1): identifies the ROM and BIOS images; digests travel as lower-case hex.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gba/digest/block_framing.h"

namespace gba {

struct Sha1Digest {
  std::array<std::uint8_t, 20> bytes{};  // H0..H4, each most significant byte first

  // Exactly 40 lower-case hex characters, two per byte in byte order.
  std::string hex() const;
  bool operator==(const Sha1Digest&) const = default;
};

Sha1Digest sha1(const void* data, std::uint64_t size);

// The same digest over data that arrives in pieces (a large file read a piece at a time).
class Sha1Stream {
 public:
  Sha1Stream();
  void update(const void* data, std::uint64_t size);
  Sha1Digest finish();  // the stream is spent afterwards

 private:
  std::array<std::uint32_t, 5> state_;
  digest::BlockFraming framing_;
};

}  // namespace gba
