// The shard plan: ROM range files stay in the shard of their unit of the image, whatever the
// other files weigh, so an edit inside one function recompiles one unit; the rest fill the
// lightest shards; no unit takes more than its share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shard_plan.h"

namespace gbavantro::gen {
namespace {

constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kUnit = 64 * kKiB;

CodeFileLoad rom_file(std::uint32_t offset, std::size_t bytes) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "rom_%08x", 0x08000000u + offset);
  return {stem, bytes, bytes, offset};
}

TEST(ShardPlan, RomFilesGoToTheirUnitAndWrapRound) {
  const std::vector<CodeFileLoad> files = {rom_file(0, 30 * kKiB), rom_file(32 * kKiB, 20 * kKiB),
                                           rom_file(64 * kKiB, 10 * kKiB), rom_file(192 * kKiB, 5 * kKiB)};
  const ShardPlan plan = plan_shards(files, {3, kUnit});
  ASSERT_EQ(plan.members.size(), 3u);
  EXPECT_EQ(plan.members[0], (std::vector<std::string>{"rom_08000000", "rom_08008000", "rom_08030000"}))
      << "units 0 and 3 share shard 0 of 3";
  EXPECT_EQ(plan.members[1], (std::vector<std::string>{"rom_08010000"}));
  EXPECT_TRUE(plan.members[2].empty());
  EXPECT_EQ(plan.text_bytes[0], 55 * kKiB);
}

TEST(ShardPlan, OtherFilesFillTheLightestShardsLargestFirst) {
  std::vector<CodeFileLoad> files = {rom_file(0, 60 * kKiB), rom_file(64 * kKiB, 8 * kKiB)};
  files.push_back({"iwram_relocated_code", 12 * kKiB, 12 * kKiB, std::nullopt});
  files.push_back({"bios_recompiled", 12 * kKiB, 12 * kKiB, std::nullopt});
  files.push_back({"demo_entries", 1 * kKiB, 1 * kKiB, std::nullopt});
  const ShardPlan plan = plan_shards(files, {3, kUnit});
  // Equal weights go by stem: the BIOS file first, into the empty shard; the small file last,
  // into what is then the lightest.
  EXPECT_EQ(plan.members[0], (std::vector<std::string>{"rom_08000000"}));
  EXPECT_EQ(plan.members[1], (std::vector<std::string>{"iwram_relocated_code", "rom_08010000"}));
  EXPECT_EQ(plan.members[2], (std::vector<std::string>{"bios_recompiled", "demo_entries"}));
  EXPECT_EQ(plan.text_bytes, (std::vector<std::size_t>{60 * kKiB, 20 * kKiB, 13 * kKiB}));
}

TEST(ShardPlan, AnEditInOneRangeMovesNoOtherFile) {
  std::vector<CodeFileLoad> files;
  for (std::uint32_t i = 0; i < 32; ++i) files.push_back(rom_file(i * 32 * kKiB, (i * 7919) % (32 * kKiB)));
  files.push_back({"ewram_relocated_code", 3 * kKiB, 3 * kKiB, std::nullopt});
  const ShardPlan before = plan_shards(files, {17, kUnit});
  files[9].text_bytes += 4 * kKiB;  // a function in the tenth range grew
  const ShardPlan after = plan_shards(files, {17, kUnit});
  EXPECT_EQ(before.members, after.members);
  for (std::size_t bytes : after.text_bytes) EXPECT_LE(bytes, kUnit + 4 * kKiB);
}

}  // namespace
}  // namespace gbavantro::gen
