/*
 * Encodes RGB pictures as PNG or BMP in memory and hands the finished bytes to the user-output
 * writer in one call. The PNG path puts a filter byte before each row, wraps the rows in an
 * uncompressed zlib stream and frames that as chunks. The BMP path flips the rows, swaps the
 * colour order and pads each row. The frame series takes its settings from the environment and
 * decides by frame number and files written whether another picture is due; its caller has to keep
 * the written count up to date.
 */
#include "runner/debug_modes/frame_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "gba/digest/crc32.h"
#include "platform/user_output.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t kPngBitDepth = 8;
constexpr std::uint8_t kPngColourTypeRgb = 2;
constexpr std::uint8_t kPngFilterNone = 0;
constexpr std::uint8_t kZlibCmf = 0x78;  // deflate, 32 KiB window
constexpr std::uint8_t kZlibFlg = 0x01;  // fastest level; (0x78 << 8 | 0x01) % 31 == 0
constexpr std::uint32_t kStoredBlockMax = 65535;
constexpr std::uint8_t kStoredBlockFinal = 1;  // BFINAL set, BTYPE 00
constexpr std::uint32_t kAdlerModulus = 65521;
constexpr std::uint32_t kBytesPerPixel = 3;

constexpr std::uint32_t kBmpHeaderBytes = 54;  // 14-byte file header + 40-byte info header
constexpr std::uint32_t kBmpInfoHeaderBytes = 40;
constexpr std::uint16_t kBmpBitsPerPixel = 24;
constexpr std::int32_t kBmpPixelsPerMetre = 2835;  // 72 dpi
constexpr std::uint32_t kBmpRowAlign = 4;

// PNG and zlib store multi-byte numbers high byte first, BMP low byte first, so each format has
// its own writers.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFFu);
  put_le16(out, v >> 16);
}

// length, type, data, CRC-32 over type and data
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // The length field counts the data alone and the CRC leaves the length out, so the start of the
  // type is remembered here.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, gba::crc32(out.data() + type_at, out.size() - type_at));
}

// Stored blocks hold the bytes as they are, so any inflater can read the result without a
// compressor being needed here. The price is a file slightly larger than the raw pixels.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z;
  // Each full block costs 5 bytes of header. The 16 spare bytes cover the 2-byte zlib header, the
  // header of the last block and the 4-byte checksum.
  z.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
  z.push_back(kZlibCmf);
  z.push_back(kZlibFlg);
  std::size_t at = 0;
  do {  // an empty image still gets one final block of length 0
    // The length field has 16 bits, so longer data is split: 70000 bytes become a block of 65535
    // and a final one of 4465.
    const std::uint32_t len = static_cast<std::uint32_t>(std::min<std::size_t>(raw.size() - at, kStoredBlockMax));
    const bool last = at + len == raw.size();
    // The block header is 3 bits, and a stored block then skips to the next byte boundary. Since
    // every block ends on a whole byte, one byte holds the header and its padding.
    z.push_back(last ? kStoredBlockFinal : 0);
    put_le16(z, len);
    // The format repeats the length as its one's complement, which a decoder compares with the
    // length.
    put_le16(z, ~len & 0xFFFFu);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  } while (at < raw.size());
  // Adler-32 over the raw bytes, not over the block headers. It starts from a = 1, so a single
  // byte 0x01 gives a = 2, b = 2 and the checksum 0x00020002.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
  }
  put_be32(z, (b << 16) | a);
  return z;
}

// A dump in a file is whole or absent: a full disk or a missing folder never leaves half a
// picture. A stream (a pipe, /dev/stdout) is written in place (platform/user_output.h).
bool write_all(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error) {
  return platform::write_user_output(path, std::span<const std::uint8_t>(bytes), error);
}

}  // namespace

bool write_png(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
               std::string* error) {
  const std::size_t row = std::size_t{width} * kBytesPerPixel;
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // PNG expects a filter type before each row, even when no filter is used; this is the extra
    // byte in row + 1.
    raw.push_back(kPngFilterNone);
    raw.insert(raw.end(), rgb + y * row, rgb + (y + 1) * row);
  }

  std::vector<std::uint8_t> ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {kPngBitDepth, kPngColourTypeRgb, 0, 0, 0});  // compression, filter, interlace

  std::vector<std::uint8_t> file(std::begin(kPngSignature), std::end(kPngSignature));
  put_chunk(file, "IHDR", ihdr);
  put_chunk(file, "IDAT", zlib_stored(raw));
  put_chunk(file, "IEND", {});
  return write_all(path, file, error);
}

bool write_bmp(const std::string& path, const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
               std::string* error) {
  const std::uint32_t data_row = width * kBytesPerPixel;
  // BMP rows are rounded up to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16,
  // while 240 pixels take 720 and need no padding.
  const std::uint32_t row = (data_row + kBmpRowAlign - 1) / kBmpRowAlign * kBmpRowAlign;
  const std::uint32_t image = row * height;

  std::vector<std::uint8_t> file;
  file.reserve(kBmpHeaderBytes + image);
  file.push_back('B');
  file.push_back('M');
  put_le32(file, image + kBmpHeaderBytes);
  put_le32(file, 0);  // two reserved u16
  put_le32(file, kBmpHeaderBytes);
  put_le32(file, kBmpInfoHeaderBytes);
  put_le32(file, width);
  put_le32(file, height);  // positive: rows stored bottom-up
  put_le16(file, 1);       // planes
  put_le16(file, kBmpBitsPerPixel);
  put_le32(file, 0);  // no compression
  put_le32(file, image);
  put_le32(file, static_cast<std::uint32_t>(kBmpPixelsPerMetre));
  put_le32(file, static_cast<std::uint32_t>(kBmpPixelsPerMetre));
  put_le32(file, 0);  // colours used
  put_le32(file, 0);  // important colours
  // Testing before the decrement lets an unsigned counter run from height - 1 down to 0, and a
  // height of 0 writes no rows.
  for (std::uint32_t y = height; y-- > 0;) {
    const std::uint8_t* src = rgb + std::size_t{y} * data_row;
    for (std::uint32_t x = 0; x < width; ++x, src += kBytesPerPixel) {
      // BMP stores blue, green, red, the reverse of the source order.
      file.insert(file.end(), {src[2], src[1], src[0]});
    }
    file.insert(file.end(), row - data_row, 0);
  }
  return write_all(path, file, error);
}

FrameDumpSeries FrameDumpSeries::from_environment() {
  FrameDumpSeries series;
  series.directory = env::value("GBAVANTRO_FRAMEDUMP_DIR");  // plain value; set at all turns it on
  if (const std::optional<std::string> start = env::value("GBAVANTRO_FRAMEDUMP_START")) {
    // Text that does not start with a number yields 0, so the series then begins at the first
    // frame.
    series.first_frame = std::strtoull(start->c_str(), nullptr, 0);
  }
  if (const std::optional<std::string> count = env::value("GBAVANTRO_FRAMEDUMP_COUNT")) {
    // Read as atoi reads it, but a number past the 32-bit range saturates rather than wraps.
    const long long value = std::strtoll(count->c_str(), nullptr, 10);
    // "3000000000" becomes 2147483647. A zero or negative count makes wants() false for every
    // frame, and finished() stays false too.
    series.count = static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
  }
  return series;
}

std::string frame_dump_path(const std::string& directory, std::uint64_t frame) {
  char name[32];
  // Six digits is a minimum: frame 42 gives "/f_000042.png" and frame 1234567 uses seven. Even a
  // 20-digit frame needs only 28 bytes with the terminator.
  std::snprintf(name, sizeof name, "/f_%06llu.png", static_cast<unsigned long long>(frame));
  std::string path = directory + name;
  if (path.size() > kMaxFrameDumpPath) path.resize(kMaxFrameDumpPath);
  return path;
}

}  // namespace gbavantro
