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

// One ROM range file per unit: at -O2 its host compile takes a few hundred megabytes and well
// under a minute even where calls are dense (every return point starts a function, and the
// compiler's time follows the number of functions more than their size). The build derives
// its shard count from the image size and this size.
inline constexpr std::uint32_t kDefaultUnitBytes = 32u << 10;

// A ROM range file whose C passes this is cut into halves (down to 4 KiB of the image): the
// host compiler's time follows the number of functions, and a range dense in calls (every
// return point starts a function) would otherwise be the one compile the whole build waits for.
inline constexpr std::size_t kDefaultSplitTextBytes = 4u << 20;

struct ShardLayout {
  unsigned shards = 8;
  std::uint32_t unit_bytes = kDefaultUnitBytes;  // a multiple of the ROM file span
  std::size_t split_text_bytes = kDefaultSplitTextBytes;
};

struct CodeFileLoad {
  std::string stem;
  std::size_t text_bytes = 0;               // generated C: what the host compiler works through
  std::size_t guest_bytes = 0;              // guest code the file's functions emit
  std::optional<std::uint32_t> rom_offset;  // set for the files that keep their place in the ROM
};

struct ShardPlan {
  std::vector<std::vector<std::string>> members;  // stems per shard, sorted
  std::vector<std::size_t> text_bytes;            // per shard
  std::vector<std::size_t> guest_bytes;           // per shard
};

// ROM range files go to the shard of their unit of the image (wrapping round when the image
// has more units than there are shards), so a change inside one function recompiles one unit
// and the place of a file never depends on the others. The remaining files (parts cut from
// ranges heavy with code, code copied to RAM, the BIOS, files a configuration names) go
// heaviest first into the lightest shard; ties go by stem, which keeps the plan deterministic.
ShardPlan plan_shards(const std::vector<CodeFileLoad>& files, const ShardLayout& layout);

}  // namespace gbavantro::gen
