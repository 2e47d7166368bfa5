// BPS ("BPS1"): source size, target size and metadata size as variable-length numbers, the
// metadata, the actions, then a 12-byte footer of three little-endian CRC-32s (source, target,
// and the patch up to the last four bytes). Every read stops at the footer; every copy is
// checked against the source, the output written so far and the target size.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "launcher/media/ips_patch.h"
#include "launcher/media/vantroui_digest.h"

namespace {

constexpr std::size_t kMagicBytes = 4;
constexpr std::size_t kFooterBytes = 12;
constexpr std::size_t kMinPatchBytes = 19;  // magic, three one-byte numbers, footer
constexpr int kMaxNumberBytes = 10;
constexpr std::uint8_t kNumberEnd = 0x80;
constexpr std::uint8_t kNumberBits = 0x7F;

enum Command : std::uint64_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };

std::uint32_t read_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Reader {
  const std::uint8_t* patch;
  std::size_t pos;
  std::size_t end;  // the footer

  bool number(std::uint64_t& value) {
    value = 0;
    std::uint64_t scale = 1;
    for (int i = 0; i < kMaxNumberBytes; ++i) {
      if (pos >= end) return false;
      const std::uint8_t b = patch[pos++];
      const std::uint64_t digit = b & kNumberBits;
      if (digit != 0 && scale > UINT64_MAX / digit) return false;
      if (__builtin_add_overflow(value, digit * scale, &value)) return false;
      if ((b & kNumberEnd) != 0) return true;
      if (scale > UINT64_MAX / 128) return false;
      scale *= 128;
      if (__builtin_add_overflow(value, scale, &value)) return false;
    }
    return false;
  }
};

// Moves a relative offset by a signed step; the result must lie in [0, limit].
bool step(Reader& r, std::uint64_t& offset, std::uint64_t limit) {
  std::uint64_t n = 0;
  if (!r.number(n)) return false;
  const std::uint64_t magnitude = n >> 1;
  if ((n & 1) != 0) {
    if (magnitude > offset) return false;
    offset -= magnitude;
  } else {
    if (magnitude > limit || offset > limit - magnitude) return false;
    offset += magnitude;
  }
  return true;
}

bool run_actions(Reader& r, const std::uint8_t* source, std::uint64_t source_size, std::uint8_t* out,
                 std::uint64_t target_size) {
  std::uint64_t at = 0;
  std::uint64_t source_rel = 0;
  std::uint64_t target_rel = 0;
  while (at < target_size) {
    std::uint64_t n = 0;
    if (!r.number(n)) return false;
    const std::uint64_t length = (n >> 2) + 1;
    if (length > target_size - at) return false;
    switch (n & 3) {
      case kSourceRead:
        if (at > source_size || length > source_size - at) return false;
        std::memcpy(out + at, source + at, length);
        break;
      case kTargetRead:
        if (length > r.end - r.pos) return false;
        std::memcpy(out + at, r.patch + r.pos, length);
        r.pos += length;
        break;
      case kSourceCopy:
        if (!step(r, source_rel, source_size) || length > source_size - source_rel) return false;
        std::memcpy(out + at, source + source_rel, length);
        source_rel += length;
        break;
      case kTargetCopy:
        if (!step(r, target_rel, at) || target_rel >= at) return false;
        // Byte by byte: an overlapping copy repeats what it has just written.
        for (std::uint64_t i = 0; i < length; ++i) out[at + i] = out[target_rel + i];
        target_rel += length;
        break;
    }
    at += length;
  }
  return r.pos == r.end;
}

}  // namespace

extern "C" int bps_apply(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
                         std::size_t patch_size, std::uint8_t** out, std::size_t* out_size) {
  if (patch == nullptr || patch_size < kMinPatchBytes || std::memcmp(patch, "BPS1", kMagicBytes) != 0) return 0;
  if (out == nullptr || out_size == nullptr || (source_size > 0 && source == nullptr)) return 0;
  const std::uint8_t* footer = patch + patch_size - kFooterBytes;
  if (vantroui_crc32_compute(patch, patch_size - 4) != read_le32(footer + 8)) return 0;
  if (vantroui_crc32_compute(source, source_size) != read_le32(footer)) return 0;
  Reader r{patch, kMagicBytes, patch_size - kFooterBytes};
  std::uint64_t encoded_source = 0, target_size = 0, metadata = 0;
  if (!r.number(encoded_source) || !r.number(target_size) || !r.number(metadata)) return 0;
  if (encoded_source != source_size || target_size > ROM_PATCH_MAX_OUTPUT) return 0;
  if (metadata > r.end - r.pos) return 0;
  r.pos += static_cast<std::size_t>(metadata);
  auto* image = static_cast<std::uint8_t*>(std::malloc(target_size == 0 ? 1 : static_cast<std::size_t>(target_size)));
  if (image == nullptr) return 0;
  if (!run_actions(r, source, source_size, image, target_size) ||
      vantroui_crc32_compute(image, target_size) != read_le32(footer + 4)) {
    std::free(image);
    return 0;
  }
  *out = image;
  *out_size = static_cast<std::size_t>(target_size);
  return 1;
}
