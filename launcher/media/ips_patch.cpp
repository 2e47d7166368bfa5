// IPS and IPS32: "PATCH" / "IPS32", records of (offset, size, data) or (offset, 0, run length,
// fill byte), then "EOF" / "EEOF". All numbers big-endian. The output starts as the source and
// only grows, zero-filling any gap a record leaves.
#include "launcher/media/ips_patch.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMagicBytes = 5;
// Also the first step of the doubling in reserve(): a 3000-byte source gets 4096 bytes, a
// 5000-byte one 8192.
constexpr std::size_t kEmptySourceCapacity = 4096;
constexpr std::size_t kSizeBytes = 2;
constexpr std::size_t kRunBytes = 3;  // run length (2) and fill byte

// The two formats differ only in offset width and end marker, so apply() runs one loop for both.
// marker_bytes leaves out the terminating zero.
struct Variant {
  std::size_t offset_bytes;
  const char* marker;
  std::size_t marker_bytes;
};
constexpr Variant kIps{3, "EOF", 3};
constexpr Variant kIps32{4, "EEOF", 4};

std::uint64_t read_be(const std::uint8_t* p, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// A growing image: capacity doubles, never past the output cap.
struct Image {
  std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t capacity = 0;

  ~Image() { std::free(data); }

  // Makes room without changing size. Doubling keeps a long run of small appending records from
  // reallocating each time; when doubling would pass the cap, the exact need is taken instead, so
  // a request just under the cap still succeeds.
  bool reserve(std::uint64_t needed) {
    if (needed > ROM_PATCH_MAX_OUTPUT) return false;
    if (needed <= capacity) return true;
    std::uint64_t grown = capacity == 0 ? kEmptySourceCapacity : capacity;
    while (grown < needed) grown *= 2;
    if (grown > ROM_PATCH_MAX_OUTPUT) grown = needed;
    // On failure realloc keeps the old block, so data must stay as it is for the destructor to
    // free.
    auto* bigger = static_cast<std::uint8_t*>(std::realloc(data, static_cast<std::size_t>(grown)));
    if (bigger == nullptr) return false;
    data = bigger;
    capacity = static_cast<std::size_t>(grown);
    return true;
  }

  // Makes [offset, end) writable, zero-filling from the old end.
  bool cover(std::uint64_t end) {
    // Records may land inside the existing image in any order; such a record changes neither size
    // nor capacity.
    if (end <= size) return true;
    if (!reserve(end)) return false;
    // Needs the old size to find the gap, so size is updated only afterwards.
    std::memset(data + size, 0, static_cast<std::size_t>(end) - size);
    size = static_cast<std::size_t>(end);
    return true;
  }
};

bool apply(const Variant& v, const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
           std::size_t patch_size, std::uint8_t** out, std::size_t* out_size) {
  // Guarantees that the loop starts with pos inside the patch. The magic is not compared here;
  // ips_apply() has matched it to the variant.
  if (patch == nullptr || patch_size <= 4 || patch_size < kMagicBytes + v.marker_bytes) return false;
  if (out == nullptr || out_size == nullptr || (source_size > 0 && source == nullptr)) return false;
  Image image;
  if (source_size > 0) {
    if (!image.reserve(source_size)) return false;
    std::memcpy(image.data, source, source_size);
    // Set directly, not through cover(), which would zero the bytes just copied.
    image.size = source_size;
  } else if (!image.reserve(kEmptySourceCapacity)) {
    return false;
  }
  std::size_t pos = kMagicBytes;
  for (;;) {
    // Cannot wrap: each advance of pos below is preceded by a check that those bytes exist.
    const std::size_t left = patch_size - pos;
    // A missing end marker after a whole record is accepted; bytes after the marker are ignored.
    if (left < v.marker_bytes || std::memcmp(patch + pos, v.marker, v.marker_bytes) == 0) break;
    if (left < v.offset_bytes + kSizeBytes) return false;
    // Kept in 64 bits: a four-byte offset plus a 16-bit length cannot overflow, so cover() sees
    // the true end and can refuse it.
    const std::uint64_t offset = read_be(patch + pos, v.offset_bytes);
    const std::size_t size = static_cast<std::size_t>(read_be(patch + pos + v.offset_bytes, kSizeBytes));
    pos += v.offset_bytes + kSizeBytes;
    if (size != 0) {
      if (patch_size - pos < size || !image.cover(offset + size)) return false;
      // Take the address only after cover(), since growing may move the block.
      std::memcpy(image.data + offset, patch + pos, size);
      pos += size;
    } else {
      if (patch_size - pos < kRunBytes) return false;
      const std::size_t run = static_cast<std::size_t>(read_be(patch + pos, kSizeBytes));
      // A run of length 0 writes no fill bytes but can still extend the image: with 100 bytes so
      // far and offset 200, cover() zero-fills up to 200.
      if (!image.cover(offset + run)) return false;
      std::memset(image.data + offset, patch[pos + kSizeBytes], run);
      pos += kRunBytes;
    }
  }
  *out = image.data;
  *out_size = image.size;
  // Hands the block to the caller. Without this the destructor would free what *out points to; the
  // early returns rely on that same destructor to free it.
  image.data = nullptr;
  return true;
}

}  // namespace

extern "C" int ips_detect_format(const std::uint8_t* patch, std::size_t size) {
  if (patch == nullptr || size < 4) return ROM_PATCH_UNKNOWN;
  // The five-byte comparisons need size > 4, while "BPS1" can be matched in exactly four bytes.
  if (size > 4 && std::memcmp(patch, "PATCH", kMagicBytes) == 0) return ROM_PATCH_IPS;
  if (size > 4 && std::memcmp(patch, "IPS32", kMagicBytes) == 0) return ROM_PATCH_IPS32;
  if (std::memcmp(patch, "BPS1", 4) == 0) return ROM_PATCH_BPS;
  return ROM_PATCH_UNKNOWN;
}

// Takes only the two IPS kinds and returns 0 for a BPS patch; rom_patch_apply() is the entry that
// accepts all three.
extern "C" int ips_apply(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
                         std::size_t patch_size, std::uint8_t** out, std::size_t* out_size) {
  const int format = ips_detect_format(patch, patch_size);
  if (format != ROM_PATCH_IPS && format != ROM_PATCH_IPS32) return 0;
  return apply(format == ROM_PATCH_IPS ? kIps : kIps32, source, source_size, patch, patch_size, out, out_size) ? 1 : 0;
}

extern "C" int rom_patch_apply(const std::uint8_t* source, std::size_t source_size, const std::uint8_t* patch,
                               std::size_t patch_size, std::uint8_t** out, std::size_t* out_size) {
  switch (ips_detect_format(patch, patch_size)) {
    case ROM_PATCH_IPS:
    case ROM_PATCH_IPS32:
      return ips_apply(source, source_size, patch, patch_size, out, out_size);
    case ROM_PATCH_BPS:
      return bps_apply(source, source_size, patch, patch_size, out, out_size);
    default:
      return 0;
  }
}
