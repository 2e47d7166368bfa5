// Cartridge header fields our build writes into a linked image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro::tools {

inline constexpr std::size_t kHeaderSize = 0xC0;
inline constexpr std::size_t kTitleOffset = 0xA0;
inline constexpr std::size_t kTitleLength = 12;
inline constexpr std::size_t kGameCodeOffset = 0xAC;
inline constexpr std::size_t kMakerOffset = 0xB0;
inline constexpr std::size_t kFixedByteOffset = 0xB2;
inline constexpr std::uint8_t kFixedByte = 0x96;
inline constexpr std::size_t kUnitCodeOffset = 0xB3;
inline constexpr std::size_t kComplementOffset = 0xBD;

struct CartHeaderFields {
  std::string title;      // up to 12 characters
  std::string game_code;  // exactly 4 characters
  std::string maker;      // exactly 2 characters
};

// The complement over bytes 0xA0..0xBC that the header check expects at 0xBD.
std::uint8_t header_complement(const std::uint8_t* header);

// Writes the fields, the fixed byte, unit code 0 and the complement into image (which must
// hold at least the header). Pads the image with 0xFF to a multiple of 4 bytes.
bool fix_cart_header(std::vector<std::uint8_t>& image, const CartHeaderFields& fields, std::string* error);

}  // namespace gbavantro::tools
