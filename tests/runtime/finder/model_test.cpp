// The finder's model: configuration, reads through code copies, data ranges and collisions.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/finder/function_finder.h"

namespace gbavantro {
namespace {

// Checks the finder's stored state and address arithmetic without running discovery. The tests
// build a small image whose bytes equal their own offsets, wrap it in a finder based at kBase, and
// call the add, map and read methods by hand. An expected value is then simply the run of offsets
// it covers, so a wrong mapping shows in the result. The finder keeps the vector's data pointer,
// so the image must outlive it and must not be resized.
constexpr std::uint32_t kBase = 0x08000000;

// Byte i holds i modulo 256: a word read at offset 4 is 0x07060504. The images here have at most
// 64 bytes, so no value repeats.
std::vector<std::uint8_t> counting_image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) {
    image[i] = static_cast<std::uint8_t>(i);
  }
  return image;
}

TEST(FinderModel, ConstructionSetsDefaults) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  EXPECT_EQ(f.image, image.data());
  EXPECT_EQ(f.image_size, 16u);
  EXPECT_EQ(f.base, kBase);
  EXPECT_TRUE(f.probe_literal_pointers);
  EXPECT_FALSE(f.resume_every_instruction);
  EXPECT_EQ(f.aot_lo, 0u);
  EXPECT_EQ(f.aot_hi, 0u);
  EXPECT_FALSE(f.speculative);
  EXPECT_FALSE(f.speculative_collision);
  EXPECT_EQ(f.functions_total + f.branch_targets + f.literal_probes, 0u);
}

TEST(FinderModel, ExplicitSeedAddedTwiceIsStoredTwiceWithOneKey) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  // The final true marks the seed explicit. The ARM seed below has false there, so it joins seeds
  // but adds no key.
  FunctionSeed seed{kBase + 4, CpuMode::THUMB, "entry", 0, false, true};
  f.add_seed(seed);
  f.add_seed(seed);
  f.add_seed(FunctionSeed{kBase + 8, CpuMode::ARM, {}, 0, false, false});
  EXPECT_EQ(f.seeds.size(), 3u);
  EXPECT_EQ(f.explicit_keys.size(), 1u);
  // The key is the address doubled, plus 1 for Thumb: 0x08000004 gives 0x10000009. The ull factor
  // widens the product, which in 32 bits would lose the top address bit.
  EXPECT_EQ(f.explicit_keys.count((kBase + 4) * 2ull + 1), 1u);
}

TEST(FinderModel, ExcludeKeepsTheLatestReason) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  f.add_exclude(kBase, "first");
  f.add_exclude(kBase, "second");
  EXPECT_EQ(f.excluded_starts.size(), 1u);
  EXPECT_EQ(f.exclude_reasons.at(kBase), "second");
}

TEST(FinderModel, ReadsAreLittleEndianAtAnyAlignment) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  EXPECT_EQ(f.read_u32(kBase), 0x03020100u);
  // The odd address is neither rounded down nor does it rotate the word, as LDR would on the GBA's
  // ARM7.
  EXPECT_EQ(f.read_u32(kBase + 1), 0x04030201u);
  EXPECT_EQ(f.read_u16(kBase + 3), 0x0403u);
  EXPECT_EQ(f.read_u32_public(kBase + 12), 0x0F0E0D0Cu);
  EXPECT_EQ(f.read_u32_public(kBase + 13), 0u);  // passes the end
}

TEST(FinderModel, ReadabilityAtTheImageEnd) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  struct Case {
    std::uint32_t addr;
    std::uint32_t len;
    bool readable;
  };
  // The whole span must fit: offset 12 + 4 reaches 16 and passes, 14 + 4 = 18 does not. Two rows
  // catch 32-bit wrapping: kBase - 2 has offset 0xFFFFFFFE, which plus 2 becomes 0, and 15 +
  // 0xFFFFFFFF becomes 14, so both sums would seem to fit.
  const Case cases[] = {
      {kBase, 4, true},        {kBase + 12, 4, true},   {kBase + 14, 4, false},
      {kBase + 14, 2, true},   {kBase + 16, 1, false},  {kBase - 2, 2, false},
      {kBase + 15, 0xFFFFFFFFu, false},  // a length that wraps 32 bits is still too long
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.can_read_at(c.addr, c.len), c.readable) << std::hex << c.addr << " len " << c.len;
  }
  EXPECT_FALSE(f.can_read_u32_at(kBase + 14));
  EXPECT_TRUE(f.can_read_u16_at(kBase + 14));
}

TEST(FinderModel, CodeCopiesMapGuestAddressesToTheirSource) {
  const std::vector<std::uint8_t> image = counting_image(64);
  FunctionFinder f(image.data(), image.size(), kBase);
  f.add_code_copy(0x03000000, kBase + 32, 16, "first");
  // Both copies cover 0x03000008 to 0x0300000F. For 0x0300000C the first gives 32 + 12 = 44, the
  // second would give 8 + 4 = 12.
  f.add_code_copy(0x03000008, kBase + 8, 16, "second");  // overlaps the first
  f.add_code_copy(0x02000000, 0x09000000, 16, "outside");
  std::uint32_t out = 0xDEADBEEF;

  ASSERT_TRUE(f.map_addr_to_source(0x03000004, &out));
  EXPECT_EQ(out, kBase + 36);
  ASSERT_TRUE(f.map_addr_to_source(0x0300000C, &out));
  EXPECT_EQ(out, kBase + 44) << "the copy added first decides";
  ASSERT_TRUE(f.map_addr_to_source(0x03000014, &out));
  EXPECT_EQ(out, kBase + 20) << "past the first copy, the second maps";
  EXPECT_EQ(f.read_u32(0x03000004), 0x27262524u);

  // A copy whose source lies outside the image: no mapping, nothing readable, out unchanged.
  out = 0x12345678;
  EXPECT_FALSE(f.map_addr_to_source(0x02000004, &out));
  EXPECT_EQ(out, 0x12345678u);
  EXPECT_FALSE(f.can_read_at(0x02000004, 2));
  // The raw read falls back to the address itself, which lies outside the image: zero bytes.
  EXPECT_EQ(f.read_u32(0x02000004), 0u);
  EXPECT_EQ(f.read_u32_public(0x02000004), 0u);

  // Without a copy, an address maps to itself.
  ASSERT_TRUE(f.map_addr_to_source(kBase + 60, &out));
  EXPECT_EQ(out, kBase + 60);
  EXPECT_FALSE(f.map_addr_to_source(kBase + 64, &out));
}

TEST(FinderModel, CopyWhoseSourceLeavesTheImageFallsBackToTheAddress) {
  const std::vector<std::uint8_t> image = counting_image(32);
  FunctionFinder f(image.data(), image.size(), kBase);
  // Guest addresses inside the image, copied from a source outside it.
  f.add_code_copy(kBase + 8, 0x0A000000, 8, "stale");
  // The two calls differ on purpose: can_read_at follows the copy and refuses, read_u32 falls
  // back. A non-zero read therefore does not prove an address readable.
  EXPECT_FALSE(f.can_read_at(kBase + 8, 4));
  EXPECT_EQ(f.read_u32(kBase + 8), 0x0B0A0908u) << "reads at image offset addr - base";
}

TEST(FinderModel, DataRangesFirstMatchWins) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  // Ranges include their start and exclude their end, so 4 is inside and 12 is not. A range with
  // equal ends is stored but matches nothing.
  f.add_data_range(kBase + 4, kBase + 12, "outer");
  f.add_data_range(kBase + 6, kBase + 8, "inner");
  f.add_data_range(kBase + 14, kBase + 14, "empty");
  EXPECT_FALSE(f.addr_in_data_range(kBase + 3));
  EXPECT_TRUE(f.addr_in_data_range(kBase + 4));
  EXPECT_FALSE(f.addr_in_data_range(kBase + 12));
  EXPECT_FALSE(f.addr_in_data_range(kBase + 14));
  ASSERT_NE(f.find_data_range(kBase + 6), nullptr);
  // Offset 6 lies in both ranges; the order of adding decides, not the tighter fit.
  EXPECT_EQ(f.find_data_range(kBase + 6)->name, "outer");
  EXPECT_EQ(f.data_ranges.size(), 3u);
}

TEST(FinderModel, CollisionsCopyTheirRangeUnlessSpeculative) {
  const std::vector<std::uint8_t> image = counting_image(16);
  FunctionFinder f(image.data(), image.size(), kBase);
  f.add_data_range(kBase + 4, kBase + 8, "table");
  f.record_collision(kBase + 5, kBase, "fn", "branch");
  // Offset 12 lies in no range. The collision is still recorded, with zero bounds and an empty
  // range name.
  f.record_collision(kBase + 12, 0, "seedname", "seed");
  ASSERT_EQ(f.collisions.size(), 2u);
  // A reference into the vector: it must not be used after a call that may append a collision.
  const Collision& hit = f.collisions[0];
  EXPECT_EQ(hit.addr, kBase + 5);
  EXPECT_EQ(hit.fn_start, kBase);
  EXPECT_EQ(hit.fn_name, "fn");
  EXPECT_EQ(hit.reason, "branch");
  EXPECT_EQ(hit.range_start, kBase + 4);
  EXPECT_EQ(hit.range_end, kBase + 8);
  EXPECT_EQ(hit.range_name, "table");
  const Collision& miss = f.collisions[1];
  EXPECT_EQ(miss.range_start, 0u);
  EXPECT_EQ(miss.range_end, 0u);
  EXPECT_TRUE(miss.range_name.empty());

  // While speculative is set, a collision only raises the flag, and the list keeps its two
  // entries.
  f.speculative = true;
  f.record_collision(kBase + 5, kBase, "fn", "branch");
  EXPECT_EQ(f.collisions.size(), 2u);
  EXPECT_TRUE(f.speculative_collision);
}

}  // namespace
}  // namespace gbavantro
