/*
 * Turns bytes into a 20-byte digest by mixing 64-byte blocks into five 32-bit words. Sha1Stream
 * owns those words and lends them to its framing together with process_block, which the framing
 * calls for full blocks and for the padded end. sha1() runs one stream over a single buffer.
 */
#include "gba/digest/sha1.h"

#include <cstring>

namespace gba {
namespace {

constexpr std::uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
constexpr std::uint32_t kRoundConstants[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
// n must lie in 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotl(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void process_block(std::uint32_t state[5], const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) {
    w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
           (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
  }
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f;
    if (i < 20) f = (b & c) | (~b & d);
    else if (i < 40) f = b ^ c ^ d;
    else if (i < 60) f = (b & c) | (b & d) | (c & d);
    else f = b ^ c ^ d;
    // t needs the old a to e, so it is computed before they move down; i / 20 switches the
    // constant at rounds 20, 40 and 60.
    std::uint32_t t = rotl(a, 5) + f + e + kRoundConstants[i / 20] + w[i];
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  }
  // Adding to the old state, modulo 2^32, chains this block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

std::string Sha1Digest::hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(40, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xF];
  }
  return out;
}

Sha1Stream::Sha1Stream() { std::memcpy(state_.data(), kInitialState, sizeof kInitialState); }

void Sha1Stream::update(const void* data, std::uint64_t size) { framing_.update(state_.data(), process_block, data, size); }

Sha1Digest Sha1Stream::finish() {
  Sha1Digest digest;
  framing_.finish(state_.data(), state_.size(), process_block, digest.bytes.data());
  return digest;
}

Sha1Digest sha1(const void* data, std::uint64_t size) {
  Sha1Stream stream;
  stream.update(data, size);
  return stream.finish();
}

}  // namespace gba
