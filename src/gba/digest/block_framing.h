// The message framing SHA-1 and SHA-256 share (FIPS 180-4): whole 64-byte blocks go to the
// compression function straight from the caller's data, only a partial block is kept; the end
// appends 0x80, zeros and the message length in bits, big-endian, in one block or two. Data may
// arrive in pieces of any size: the digest is that of all pieces in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gba::digest {

inline constexpr std::size_t kBlockSize = 64;

// Compresses one 64-byte block into the state words.
using CompressFn = void (*)(std::uint32_t* state, const std::uint8_t* block);

class BlockFraming {
 public:
  void update(std::uint32_t* state, CompressFn compress, const void* data, std::uint64_t size);
  // Pads, compresses the last block or two and writes the state words most significant byte
  // first (4 bytes per word) to out. The framing is spent afterwards.
  void finish(std::uint32_t* state, std::size_t words, CompressFn compress, std::uint8_t* out);

 private:
  std::array<std::uint8_t, kBlockSize> partial_{};
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;  // bytes so far
};

}  // namespace gba::digest
