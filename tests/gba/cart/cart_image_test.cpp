// The cartridge build function produces a header the runner's structural checks accept: an
// ARM branch as the entry word, fixed byte 0x96, unit code 0, a matching complement and a logo
// area left zero.
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(CartridgeImage, HeaderPassesStructuralChecks) {
  auto rom = gbavantro::testing::read_bytes(GBAVANTRO_CART_DIR "/hello.gba");
  ASSERT_GE(rom.size(), 0xC0u);
  EXPECT_EQ(rom.size() % 4, 0u);
  const std::uint32_t entry = rom[0] | rom[1] << 8 | rom[2] << 16 | static_cast<std::uint32_t>(rom[3]) << 24;
  EXPECT_EQ(entry & 0xFE000000u, 0xEA000000u) << "B or BL with condition always";
  for (std::size_t i = 0x04; i < 0xA0; ++i) ASSERT_EQ(rom[i], 0) << "logo byte " << i;
  EXPECT_EQ(std::string(rom.begin() + 0xA0, rom.begin() + 0xA5), "HELLO");
  EXPECT_EQ(std::string(rom.begin() + 0xAC, rom.begin() + 0xB0), "ZHLE");
  EXPECT_EQ(rom[0xB2], 0x96);
  EXPECT_EQ(rom[0xB3], 0x00);
  std::uint8_t sum = 0;
  for (std::size_t i = 0xA0; i <= 0xBC; ++i) sum = static_cast<std::uint8_t>(sum + rom[i]);
  EXPECT_EQ(static_cast<std::uint8_t>(-(sum + 0x19)), rom[0xBD]);
}

}  // namespace
