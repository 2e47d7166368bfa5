// The text of a translated family: one source file per group of functions, the dispatch
// tables, the cartridge symbol table, the expected digests and a given number of shard files
// that include the code files, so a build knows every compiled file before the images exist.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "family_model.h"
#include "shard_plan.h"

namespace gbavantro::gen {

inline constexpr unsigned kDefaultShards = 8;
// As many as the build plans for the largest image: one per 32 KiB, one for code outside the
// ROM ranges and one per four ranges for the parts cut from dense ones (cmake/Translate.cmake).
inline constexpr unsigned kMaxShards = static_cast<unsigned>(kMaxRomBytes / kRomFileSpan) * 5 / 4 + 1;

struct ImageDigests {
  std::string rom_sha1;  // 40 lower-case hex digits
  std::uint32_t rom_crc32 = 0;
  std::string bios_sha1;  // empty without a BIOS
  std::uint64_t rom_size = 0;
};

// The heaviest compile unit of a rendered family, for the build's log.
struct ShardReport {
  std::string largest;  // file name
  std::size_t largest_text_bytes = 0;  // the generated C it compiles
  std::size_t largest_guest_bytes = 0;
};

// File name (with extension) -> contents. Fails when a dispatch table breaks its invariants or
// the layout is out of range.
bool render_family(const Family& family, const ImageDigests& digests, const ShardLayout& layout,
                   std::map<std::string, std::string>* files, std::string* error,
                   ShardReport* report = nullptr);

// Writes each file into the folder, leaving files whose contents are unchanged untouched so
// that a regeneration with the same result recompiles nothing.
bool write_family_files(const std::string& folder, const std::map<std::string, std::string>& files,
                        std::string* error);

}  // namespace gbavantro::gen
