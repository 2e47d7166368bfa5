// Readers for the two picture files the game writes, written from the file formats and not from
// the writers: every length, checksum and block header is checked on the way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro::testing {

struct DecodedImage {
  bool ok = false;
  std::string error;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  std::vector<std::uint32_t> stored_block_lengths;  // PNG only
};

// 8-bit RGB, no interlace, one IDAT of stored deflate blocks, filter 0 on every row.
DecodedImage decode_stored_png(const std::vector<std::uint8_t>& file);
// 24-bit, uncompressed, bottom-up.
DecodedImage decode_bmp24(const std::vector<std::uint8_t>& file);

}  // namespace gbavantro::testing
