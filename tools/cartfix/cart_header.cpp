/*
 * Stamps a cartridge header into a raw image in place. fix_cart_header checks all sizes before it
 * touches a byte, so a refused image is unchanged. It then writes the fields and computes the
 * complement after them, because that byte covers them.
 */
#include "cart_header.h"

#include <algorithm>

namespace gbavantro::tools {

std::uint8_t header_complement(const std::uint8_t* header) {
  std::uint8_t sum = 0;
  // Works modulo 256: if 0x96 is the only non-zero byte in the range, sum ends as 0x6A and the
  // result is 0x51.
  for (std::size_t i = kTitleOffset; i < kComplementOffset; ++i) sum = static_cast<std::uint8_t>(sum - header[i]);
  return static_cast<std::uint8_t>(sum - 0x19);
}

bool fix_cart_header(std::vector<std::uint8_t>& image, const CartHeaderFields& fields, std::string* error) {
  if (image.size() < kHeaderSize) {
    if (error) *error = "image smaller than the cartridge header";
    return false;
  }
  if (fields.title.size() > kTitleLength || fields.game_code.size() != 4 || fields.maker.size() != 2) {
    if (error) *error = "title is at most 12 characters, game code 4, maker 2";
    return false;
  }
  // Clearing first removes any longer old title and zero-pads a short one: "DEMO" is followed by
  // eight zeros.
  std::fill(image.begin() + kTitleOffset, image.begin() + kTitleOffset + kTitleLength, 0);
  std::copy(fields.title.begin(), fields.title.end(), image.begin() + kTitleOffset);
  std::copy(fields.game_code.begin(), fields.game_code.end(), image.begin() + kGameCodeOffset);
  std::copy(fields.maker.begin(), fields.maker.end(), image.begin() + kMakerOffset);
  image[kFixedByteOffset] = kFixedByte;
  image[kUnitCodeOffset] = 0;
  image[kComplementOffset] = header_complement(image.data());
  while (image.size() % 4 != 0) image.push_back(0xFF);
  return true;
}

}  // namespace gbavantro::tools
