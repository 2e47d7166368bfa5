/*
 * Loads a BIOS image through a chain of checks (readable, not empty, exact size, digest) and sets
 * loaded only after the last one passes. The read methods test that flag first, so bytes from a
 * refused file stay out of their reach even though they may already sit in the image array.
 */
#include "gba/cart/gba_bios.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gba/digest/sha1.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"

namespace gba {

namespace {

void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// True when `width` bytes starting at offset lie inside the image. Written as a subtraction so
// offsets near 2^32 cannot wrap around into range.
bool in_image(std::uint32_t offset, std::uint32_t width) {
  // The first test keeps the subtraction from wrapping. A 4-byte read at 0x3FFC fits exactly; at
  // 0x3FFE only 2 bytes remain, so it fails.
  return offset < kBiosImageSize && width <= kBiosImageSize - offset;
}

}  // namespace

bool GbaBios::load_from_file(const std::string& path, const std::string& expected_sha1,
                             std::string* error) {
  // Cleared before anything can fail, so a failed reload also withdraws an image that was loaded
  // earlier.
  loaded = false;
  sha1_hex.clear();

  std::vector<std::uint8_t> bytes;
  gbavantro::platform::ReadFailure failure;
  const bool read = gbavantro::platform::read_regular_file(path, kBiosImageSize, &bytes, &failure);
  // A file that is too large is let through, so that the size check below can report its real
  // length.
  if (!read && failure.status != gbavantro::platform::ReadStatus::too_large) {
    set_error(error, "open failed: " + gbavantro::platform::printable(path) + ": " + failure.reason);
    return false;
  }
  const std::uint64_t size = read ? bytes.size() : failure.size;
  if (size == 0) {
    set_error(error, "read failed: " + gbavantro::platform::printable(path) + ": empty");
    return false;
  }
  // The copy below relies on this exact match, as it writes into a fixed array without a bound of
  // its own.
  if (size != kBiosImageSize) {
    set_error(error, "BIOS size mismatch: expected 16384 bytes, got " + std::to_string(size));
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), image.begin());

  // Stored before the comparison, so the caller can still show the digest of a refused file.
  sha1_hex = sha1(image.data(), image.size()).hex();
  if (!expected_sha1.empty() && expected_sha1 != sha1_hex) {
    set_error(error, "BIOS SHA-1 mismatch: got " + sha1_hex + " expected " + expected_sha1);
    return false;
  }
  loaded = true;
  return true;
}

std::uint32_t GbaBios::read8(std::uint32_t offset) const {
  if (!loaded || !in_image(offset, 1)) return 0;
  return image[offset];
}

std::uint32_t GbaBios::read16(std::uint32_t offset) const {
  if (!loaded || !in_image(offset, 2)) return 0;
  return static_cast<std::uint32_t>(image[offset]) | static_cast<std::uint32_t>(image[offset + 1])
                                                         << 8;
}

std::uint32_t GbaBios::read32(std::uint32_t offset) const {
  if (!loaded || !in_image(offset, 4)) return 0;
  // Built byte by byte, so the result depends on neither the host's byte order nor its alignment
  // rules.
  return static_cast<std::uint32_t>(image[offset]) |
         static_cast<std::uint32_t>(image[offset + 1]) << 8 |
         static_cast<std::uint32_t>(image[offset + 2]) << 16 |
         static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

}  // namespace gba
