#include "launcher/core/launcher_rom_digest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"
#include "launcher/core/launcher_files.h"
#include "launcher/media/sha256_stream.h"
#include "platform/regular_file.h"

namespace launcher_rom_digest {
namespace {

// An abandoned check stops within one piece: about a millisecond of hashing.
constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
constexpr std::uint64_t kCopierHeader = 512;  // copier header: size % 1024 == 512
constexpr std::uint64_t kCopierGranule = 1024;
constexpr std::uint64_t kInesHeader = 16;
constexpr unsigned char kInesMagic[4] = {'N', 'E', 'S', 0x1A};

// The header to leave out, from the file's size and its first bytes (the first piece holds at
// least min(size, 512) of them).
std::uint64_t header_skip(const std::uint8_t* first, std::uint64_t size) {
  const bool copier_size = size % kCopierGranule == kCopierHeader;
  if ((size > kInesHeader || copier_size) && size >= sizeof kInesMagic &&
      std::memcmp(first, kInesMagic, sizeof kInesMagic) == 0) {
    return kInesHeader;
  }
  return copier_size ? kCopierHeader : 0;
}

}  // namespace

std::optional<RomDigests> digest_file(const std::string& path, bool with_sha1, const Abandoned& abandoned) {
  std::uint64_t size = 0;
  const gbavantro::platform::FdCloser file{
      gbavantro::platform::open_regular_file_within(path, kLauncherMaxWholeFile, &size, nullptr)};
  if (file.fd < 0 || size == 0) return std::nullopt;

  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPieceBytes)));
  RomDigests out;
  vantroui::Sha256Stream sha256;
  gba::Sha1Stream sha1;
  // Exactly the measured size is read: a file that shrinks meanwhile is not identified, bytes
  // it gains are not looked at.
  for (std::uint64_t done = 0; done < size;) {
    if (abandoned && abandoned()) return std::nullopt;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, piece.size()));
    if (!gbavantro::platform::read_exactly(file.fd, piece.data(), want, nullptr, done)) return std::nullopt;
    const std::size_t skip = done == 0 ? static_cast<std::size_t>(header_skip(piece.data(), size)) : 0;
    const std::uint8_t* body = piece.data() + skip;
    const std::size_t length = want - skip;
    out.crc32 = gba::crc32(body, length, out.crc32);
    sha256.update(body, length);
    if (with_sha1) sha1.update(body, length);
    done += want;
  }
  sha256.finish(out.sha256.data());
  if (with_sha1) out.sha1 = sha1.finish().bytes;
  return out;
}

}  // namespace launcher_rom_digest
