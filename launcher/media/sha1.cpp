// SHA-1 as the hardware model computes it, in the launcher's C form.
#include <algorithm>

#include "gba/digest/sha1.h"
#include "launcher/media/vantroui_digest.h"

// The digest object is local, so its bytes are copied into the caller's 20-byte array.
extern "C" void vantroui_sha1_compute(const void* data, uint64_t size, uint8_t out[20]) {
  const gba::Sha1Digest digest = gba::sha1(data, size);
  std::copy(digest.bytes.begin(), digest.bytes.end(), out);
}

extern "C" void vantroui_sha1_hex(const uint8_t digest[20], char out[41]) {
  static constexpr char kHex[] = "0123456789abcdef";
  constexpr int kBytes = 20;
  for (int i = 0; i < kBytes; ++i) {
    // High half first: 0x3f becomes '3', then 'f'.
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  // Index 40, hence the 41-character buffer.
  out[2 * kBytes] = '\0';
}
