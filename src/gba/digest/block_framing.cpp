/*
 * Cuts a byte stream into 64-byte blocks for a compression callback and closes it with padding.
 * update() first tops up the stored partial block, then compresses straight from the caller's
 * memory and stores the rest, so between calls buffered_ stays below 64. finish() relies on that
 * bound to fit the end mark. Neither method resets total_, so one object serves one message.
 */
#include "gba/digest/block_framing.h"

#include <algorithm>
#include <cstring>

namespace gba::digest {
namespace {

constexpr std::size_t kLengthFieldOffset = 56;  // a tail this long needs a second block
constexpr std::size_t kLengthBytes = 8;
constexpr std::uint8_t kEndMark = 0x80;

}  // namespace

void BlockFraming::update(std::uint32_t* state, CompressFn compress, const void* data, std::uint64_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  total_ += size;
  if (buffered_ != 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - buffered_, size));
    std::memcpy(partial_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    if (buffered_ < kBlockSize) return;
    compress(state, partial_.data());
    buffered_ = 0;
  }
  for (; size >= kBlockSize; p += kBlockSize, size -= kBlockSize) compress(state, p);
  if (size != 0) {
    std::memcpy(partial_.data(), p, static_cast<std::size_t>(size));
    buffered_ = static_cast<std::size_t>(size);
  }
}

void BlockFraming::finish(std::uint32_t* state, std::size_t words, CompressFn compress, std::uint8_t* out) {
  std::uint8_t tail[2 * kBlockSize] = {};
  std::memcpy(tail, partial_.data(), buffered_);
  tail[buffered_] = kEndMark;
  // With 55 bytes left the mark sits at 55 and the length fills 56 to 63; with 56 the mark would
  // take the first length byte, so the length moves to 120 to 127.
  const std::size_t tail_blocks = buffered_ >= kLengthFieldOffset ? 2 : 1;
  const std::uint64_t bits = total_ * 8;
  std::uint8_t* length = tail + tail_blocks * kBlockSize - kLengthBytes;
  for (std::size_t i = 0; i < kLengthBytes; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  for (std::size_t i = 0; i < tail_blocks; ++i) compress(state, tail + i * kBlockSize);
  for (std::size_t i = 0; i < words; ++i) {
    for (std::size_t j = 0; j < 4; ++j) out[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
  }
}

}  // namespace gba::digest
