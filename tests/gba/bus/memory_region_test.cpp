/*
 * Pins down the address decoding helpers without building a bus. classify turns an address into a
 * region, resolve_offset turns the address and that region into a folded storage offset, and
 * region_name gives the label for a region. Callers pass the region on from the first step to the
 * second, so the tables check each step by itself.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gba/bus/gba_memory.h"

namespace {

using gba::Region;

// The rows sit on both sides of region borders. The top byte picks the region, except that BIOS
// ends at 0x3FFF, and addresses from 0x10000000 up are open bus.
TEST(MemoryRegions, ClassifyBoundaries) {
  const struct {
    std::uint32_t address;
    Region region;
  } cases[] = {
      {0x00000000u, Region::BIOS},    {0x00003FFFu, Region::BIOS},    {0x00004000u, Region::OPENBUS},
      {0x01000000u, Region::OPENBUS}, {0x01FFFFFFu, Region::OPENBUS}, {0x02000000u, Region::EWRAM},
      {0x02FFFFFFu, Region::EWRAM},   {0x03000000u, Region::IWRAM},   {0x04000000u, Region::IO},
      {0x04FFFFFFu, Region::IO},      {0x05000000u, Region::PAL},     {0x06000000u, Region::VRAM},
      {0x07FFFFFFu, Region::OAM},     {0x08000000u, Region::ROM},     {0x0DFFFFFFu, Region::ROM},
      {0x0E000000u, Region::SAVE},    {0x0FFFFFFFu, Region::SAVE},    {0x10000000u, Region::OPENBUS},
      {0xFFFFFFFFu, Region::OPENBUS},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gba::classify(c.address), c.region) << std::hex << c.address;
  }
}

// Folding differs by region. EWRAM repeats every 256 KiB, and VRAM repeats every 128 KiB with
// 0x18000 folded to 0x10000. ROM keeps 25 bits, so 0x09000010 gives 0x1000010 but 0x0A000010 gives
// 0x10. I/O and save offsets are left unreduced here. The last row shows that the passed region
// decides, not the address.
TEST(MemoryRegions, ResolveOffsetMirrors) {
  const struct {
    std::uint32_t address;
    Region region;
    std::uint32_t offset;
  } cases[] = {
      {0x00001234u, Region::BIOS, 0x1234u},    {0x0203FFFFu, Region::EWRAM, 0x3FFFFu},
      {0x02040000u, Region::EWRAM, 0u},        {0x03008000u, Region::IWRAM, 0u},
      {0x03007FFCu, Region::IWRAM, 0x7FFCu},   {0x0500040Au, Region::PAL, 0xAu},
      {0x06018000u, Region::VRAM, 0x10000u},   {0x06020004u, Region::VRAM, 0x4u},
      {0x07000400u, Region::OAM, 0u},          {0x0A000010u, Region::ROM, 0x10u},
      {0x09000010u, Region::ROM, 0x1000010u},  {0x0C000010u, Region::ROM, 0x10u},
      {0x04000800u, Region::IO, 0x800u},       {0x0F000000u, Region::SAVE, 0x1000000u},
      {0x00004000u, Region::OPENBUS, 0u},      {0x12345678u, Region::OPENBUS, 0u},
      {0x02000010u, Region::UNKNOWN, 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gba::resolve_offset(c.address, c.region), c.offset) << std::hex << c.address;
  }
}

TEST(MemoryRegions, Names) {
  const char* names[] = {"BIOS", "EWRAM", "IWRAM", "IO",      "PAL",    "VRAM",
                         "OAM",  "ROM",   "SAVE",  "OPENBUS", "UNKNOWN"};
  // The index doubles as the enum value, so this list must keep the enum's order, from BIOS at 0
  // to UNKNOWN at 10.
  for (int i = 0; i <= 10; ++i) EXPECT_STREQ(gba::region_name(static_cast<Region>(i)), names[i]);
  // Values past the last enumerator must yield a placeholder string and not index beyond the
  // names.
  EXPECT_STREQ(gba::region_name(static_cast<Region>(11)), "??");
  EXPECT_STREQ(gba::region_name(static_cast<Region>(255)), "??");
}

}  // namespace
