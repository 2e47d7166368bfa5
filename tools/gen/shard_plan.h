// How a family's code files are grouped into compile units ("shards"). The build knows the
// shard files before the images exist, so their number is given; what goes into each follows
// the guest code, so that no unit grows past what one host compile can take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gbavantro::gen {

// A unit of 64 KiB of guest code is a host compile of well under a gigabyte and about a
// minute at -O2; the build derives its shard count from the image size and this size.
inline constexpr std::uint32_t kDefaultUnitBytes = 64u << 10;

struct ShardLayout {
  unsigned shards = 8;
  std::uint32_t unit_bytes = kDefaultUnitBytes;  // a multiple of the ROM file span
};

struct CodeFileLoad {
  std::string stem;
  std::size_t guest_bytes = 0;             // guest code the file's functions emit
  std::optional<std::uint32_t> rom_offset;  // set for the files that hold one ROM range
};

struct ShardPlan {
  std::vector<std::vector<std::string>> members;  // stems per shard, sorted
  std::vector<std::size_t> guest_bytes;           // guest code per shard
};

// ROM range files go to the shard of their unit of the image (wrapping round when the image
// has more units than there are shards), so a change inside one function recompiles one unit
// and the place of a file never depends on the others. The remaining files (code copied to
// RAM, the BIOS, files a configuration names) go largest first into the lightest shard; ties
// go by stem, which keeps the plan deterministic.
ShardPlan plan_shards(const std::vector<CodeFileLoad>& files, const ShardLayout& layout);

}  // namespace gbavantro::gen
