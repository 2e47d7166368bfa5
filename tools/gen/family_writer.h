// The text of a translated family: one source file per group of functions, the dispatch
// tables, the cartridge symbol table, the expected digests and a fixed number of shard files
// that include the code files, so a build knows every compiled file before the images exist.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "family_model.h"

namespace gbavantro::gen {

inline constexpr unsigned kDefaultShards = 8;
inline constexpr unsigned kMaxShards = 256;

struct ImageDigests {
  std::string rom_sha1;  // 40 lower-case hex digits
  std::uint32_t rom_crc32 = 0;
  std::string bios_sha1;  // empty without a BIOS
  std::uint64_t rom_size = 0;
};

// File name (with extension) -> contents. Fails when a dispatch table breaks its invariants.
bool render_family(const Family& family, const ImageDigests& digests, unsigned shards,
                   std::map<std::string, std::string>* files, std::string* error);

// Writes each file into the folder, leaving files whose contents are unchanged untouched so
// that a regeneration with the same result recompiles nothing.
bool write_family_files(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error);

}  // namespace gbavantro::gen
