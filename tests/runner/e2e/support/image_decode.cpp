/*
 * Decodes two narrow image forms, PNG whose deflate blocks are all stored and uncompressed 24-bit
 * BMP, into packed RGB rows from the top down. Both decoders leave through fail() with a short
 * reason at the first mismatch and set ok only after their last check. The PNG path works in
 * layers: chunks are checked and their IDAT data joined, the joined zlib stream is unwrapped into
 * raw rows, and each row then loses its filter byte.
 */
#include "runner/e2e/support/image_decode.h"

#include <cstring>

namespace gbavantro::testing {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// Widened to 32 bits so that le32 can shift the upper half by 16 without touching a sign bit.
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

// Bitwise CRC-32 (reflected 0xEDB88320), independent of the table-driven one under test.
std::uint32_t crc32_bitwise(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The negated low bit is a mask of all ones or all zeros, so the polynomial goes in only when
    // a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Starts from a fresh image, so pixels decoded before the failure are not handed out.
DecodedImage fail(const char* why) {
  DecodedImage image;
  image.error = why;
  return image;
}

}  // namespace

DecodedImage decode_stored_png(const std::vector<std::uint8_t>& file) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return fail("signature");
  DecodedImage image;
  std::vector<std::uint8_t> zlib;
  bool seen_end = false;
  std::size_t at = 8;
  while (at < file.size()) {
    if (file.size() - at < 12) return fail("truncated chunk");
    const std::uint32_t length = be32(&file[at]);
    // The 12 bytes of length, type and CRC are known to fit, so this subtraction cannot wrap
    // however large the length claims to be.
    if (file.size() - at - 12 < length) return fail("chunk length");
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const std::uint8_t* data = &file[at + 8];
    // The CRC covers the type and the data but not the length field.
    if (crc32_bitwise(&file[at + 4], length + 4) != be32(data + length)) return fail("chunk CRC");
    if (type == "IHDR") {
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return fail("IHDR");
      }
      image.width = be32(data);
      image.height = be32(data + 4);
    } else if (type == "IDAT") {
      zlib.insert(zlib.end(), data, data + length);
    } else if (type == "IEND") {
      // Counts only when empty and ending exactly at the end of the file, so trailing bytes are
      // refused.
      seen_end = length == 0 && at + 12 == file.size();
    }
    at += 12 + length;
  }
  if (!seen_end) return fail("IEND");
  if (zlib.size() < 6 || zlib[0] != 0x78 || ((zlib[0] << 8) | zlib[1]) % 31 != 0) return fail("zlib header");

  std::vector<std::uint8_t> raw;
  std::size_t z = 2;
  for (bool last = false; !last;) {
    if (zlib.size() - z < 5) return fail("block header");
    const std::uint8_t header = zlib[z];
    if ((header & 0x06) != 0) return fail("not a stored block");
    last = (header & 1) != 0;
    const std::uint32_t len = le16(&zlib[z + 1]);
    // NLEN is the ones' complement of LEN: a length of 5 is stored with 0xFFFA.
    if ((le16(&zlib[z + 3]) ^ 0xFFFFu) != len) return fail("NLEN");
    if (zlib.size() - z - 5 < len) return fail("block length");
    raw.insert(raw.end(), zlib.begin() + static_cast<std::ptrdiff_t>(z + 5),
               zlib.begin() + static_cast<std::ptrdiff_t>(z + 5 + len));
    image.stored_block_lengths.push_back(len);
    z += 5 + len;
  }
  if (zlib.size() - z != 4) return fail("Adler-32 placement");
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  if (((b << 16) | a) != be32(&zlib[z])) return fail("Adler-32");

  const std::size_t row = std::size_t{image.width} * 3;
  // Each row carries one filter byte in front: a 2x2 image needs (6 + 1) * 2 = 14 bytes.
  if (raw.size() != (row + 1) * image.height) return fail("image data size");
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* line = &raw[y * (row + 1)];
    if (line[0] != 0) return fail("filter byte");
    image.rgb.insert(image.rgb.end(), line + 1, line + 1 + row);
  }
  image.ok = true;
  return image;
}

DecodedImage decode_bmp24(const std::vector<std::uint8_t>& file) {
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return fail("BMP signature");
  if (le32(&file[2]) != file.size() || le32(&file[10]) != 54 || le32(&file[14]) != 40) return fail("BMP header");
  DecodedImage image;
  image.width = le32(&file[18]);
  image.height = le32(&file[22]);
  if (le16(&file[26]) != 1 || le16(&file[28]) != 24 || le32(&file[30]) != 0) return fail("BMP format");
  // BMP rows are padded to a multiple of 4 bytes: width 3 gives 9, rounded up to 12.
  const std::size_t row = (std::size_t{image.width} * 3 + 3) / 4 * 4;
  if (le32(&file[34]) != row * image.height || file.size() != 54 + row * image.height) return fail("BMP size");
  image.rgb.resize(std::size_t{image.width} * image.height * 3);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Rows are stored bottom first, so y = 0 reads the last one in the file.
    const std::uint8_t* src = &file[54 + (image.height - 1 - y) * row];
    for (std::uint32_t x = 0; x < image.width; ++x) {
      std::uint8_t* dst = &image.rgb[(std::size_t{y} * image.width + x) * 3];
      dst[0] = src[x * 3 + 2];
      dst[1] = src[x * 3 + 1];
      dst[2] = src[x * 3];
    }
    for (std::size_t pad = std::size_t{image.width} * 3; pad < row; ++pad) {
      if (src[pad] != 0) return fail("BMP row filler");
    }
  }
  image.ok = true;
  return image;
}

}  // namespace gbavantro::testing
