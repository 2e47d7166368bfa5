/*
 * Loads a BIOS image from disk and serves little-endian reads from it. The load checks the file
 * size, then the bytes read, then optionally the SHA-1, and sets loaded as its last step. The
 * reads test that flag, so after a failed load they return 0 even though image may already hold
 * new bytes.
 */
#include "gba/gba_bios.h"

#include <cstdio>
#include <utility>

#include "gba/sha1.h"

namespace gba {

namespace {

void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

// True when `width` bytes starting at offset lie inside the image. Written as a subtraction so
// offsets near 2^32 cannot wrap around into range.
bool in_image(std::uint32_t offset, std::uint32_t width) {
  // The first test keeps the subtraction from wrapping below zero; offset 16383 with width 2 fails
  // because 2 exceeds 1.
  return offset < kBiosImageSize && width <= kBiosImageSize - offset;
}

}  // namespace

bool GbaBios::load_from_file(const std::string& path, const std::string& expected_sha1,
                             std::string* error) {
  // Cleared before anything can fail, so a failed reload also withdraws the image loaded earlier.
  loaded = false;
  sha1_hex.clear();

  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    set_error(error, "open failed: " + path);
    return false;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  if (size < 0 || size != static_cast<long>(kBiosImageSize)) {
    set_error(error, "BIOS size mismatch: expected 16384 bytes, got " +
                         (size < 0 ? std::string("<seek failed>") : std::to_string(size)));
    std::fclose(file);
    return false;
  }
  std::rewind(file);
  const std::size_t got = std::fread(image.data(), 1, image.size(), file);
  std::fclose(file);
  if (got != image.size()) {
    set_error(error, "short read from BIOS file: " + path);
    return false;
  }

  sha1_hex = sha1(image.data(), image.size()).hex();
  // The comparison is exact and hex() gives lower case, so an upper-case expected value fails; an
  // empty one skips the check. After a mismatch sha1_hex keeps the computed hash.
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
  return static_cast<std::uint32_t>(image[offset]) |
         static_cast<std::uint32_t>(image[offset + 1]) << 8 |
         static_cast<std::uint32_t>(image[offset + 2]) << 16 |
         static_cast<std::uint32_t>(image[offset + 3]) << 24;
}

}  // namespace gba
