// The generator's configuration file: what the finder cannot know about a game's images.
// One directive per line; '#' starts a comment; numbers are decimal or 0x-prefixed hex.
// Addresses below 0x4000 belong to the BIOS image, all others to the cartridge.
//
//   seed <addr> <arm|thumb>                         extra start of discovery (default name)
//   entry <addr> <arm|thumb>                        explicit entry: becomes a resume point of the
//                                                   function that holds it
//   function <addr> <arm|thumb> <category> <file>   named function gf_<category>_<addr>, written
//                                                   to <file>.c with the other functions of <file>
//   data <start> <end> [name]                       bytes that are never code
//   copy <dest> <src> <size> [name]                 code the game copies to <dest> and runs there
//   exclude <start> <end> [reason]                  code that must stay untranslated
//   omit <addr> <arm|thumb>                         leave one discovered function out of the family
//   max_functions <n>                               bound on functions reached through code copies
//
// The proposal a run writes of the code its translation missed (GBAVANTRO_MISS_FRAG) is read as
// it is, alone or after lines of the form above: its tables run from their header to the next
// header or directive line, one `key = value` a line.
//
//   [[extra_func]]     addr = <addr>, mode = "arm" | "thumb"    a seed, as `seed <addr> <mode>`
//                      (note = "..." is free text)
//   [[jump_table]]     addr = <first entry>, count = <n>         each of the n 32-bit entries,
//                      [stride = <bytes>, default 4]             read from the image, is a seed:
//                      [format = "abs32"]                        a Thumb one where its bit 0 is
//                      [entries_mode = "auto" | "arm" | "thumb"] set ("auto"), or the mode given
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/finder/function_finder_types.h"

namespace gbavantro::gen {

inline constexpr std::uint32_t kBiosEnd = 0x4000;  // BIOS addresses are below this
inline constexpr std::uint64_t kDefaultMaxFunctions = 100000;

inline bool is_bios_address(std::uint32_t addr) { return addr < kBiosEnd; }

struct SeedLine {
  std::uint32_t addr = 0;
  CpuMode mode = CpuMode::ARM;
  bool is_explicit = false;
};

struct NamedFunction {
  std::uint32_t addr = 0;
  CpuMode mode = CpuMode::ARM;
  std::string category;  // C identifier piece: gf_<category>_<addr>
  std::string file;      // output file stem
};

struct AddressRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // exclusive
  std::string name;
};

// A table of absolute code addresses in an image; its entries become seeds.
struct JumpTableLine {
  std::uint32_t addr = 0;
  std::uint32_t stride = 4;
  std::uint32_t count = 0;
  bool auto_mode = true;          // bit 0 of each entry chooses Thumb
  CpuMode mode = CpuMode::ARM;    // every entry's mode when not auto
};

struct GenConfig {
  std::vector<SeedLine> seeds;
  std::vector<NamedFunction> functions;
  std::vector<AddressRange> data;
  std::vector<CodeCopy> copies;
  std::vector<AddressRange> excludes;
  std::vector<SeedLine> omits;
  std::vector<JumpTableLine> jump_tables;
  std::uint64_t max_functions = kDefaultMaxFunctions;
};

// Parses the whole text. On failure returns false with "line N: <reason>" in *error; the
// config is then unspecified.
bool parse_gen_config(std::string_view text, GenConfig* config, std::string* error);

}  // namespace gbavantro::gen
