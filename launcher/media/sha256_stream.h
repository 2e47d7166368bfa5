// SHA-256 over data that arrives in pieces, for a game file read a piece at a time; the
// one-shot vantroui_sha256_compute is this stream fed once.
#pragma once

#include <array>
#include <cstdint>

#include "gba/digest/block_framing.h"

namespace vantroui {

class Sha256Stream {
 public:
  Sha256Stream();
  void update(const void* data, std::uint64_t size);
  void finish(std::uint8_t out[32]);  // the stream is spent afterwards

 private:
  std::array<std::uint32_t, 8> state_;
  gba::digest::BlockFraming framing_;
};

}  // namespace vantroui
