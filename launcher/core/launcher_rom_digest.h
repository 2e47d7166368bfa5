// Identifying a game file: the digests of its bytes after any copier or iNES header, read a
// piece at a time through the regular-file reader, so that a check can be abandoned between two
// pieces and a file of any size costs one piece of memory.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct RomDigests {
  std::uint32_t crc32 = 0;
  std::array<std::uint8_t, 32> sha256{};
  std::array<std::uint8_t, 20> sha1{};  // computed only when asked for
};

namespace launcher_rom_digest {

// Asked between pieces: true when the work is no longer wanted (a newer pick, the window closing).
using Abandoned = std::function<bool()>;

// The digests of the file at path; nothing when it is not a regular file that opens, is empty or
// larger than kLauncherMaxWholeFile, a read fails or falls short, or abandoned answers true.
std::optional<RomDigests> digest_file(const std::string& path, bool with_sha1, const Abandoned& abandoned);

}  // namespace launcher_rom_digest
