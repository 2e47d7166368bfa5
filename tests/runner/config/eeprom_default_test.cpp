// An EEPROM save with no size configured answers the address width of the game's first request,
// as the cartridge's own chip would: a game speaking 6-bit addresses gets the 512-byte chip and a
// 512-byte battery file; a size given in the configuration stays fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runner/config/battery_save.h"
#include "runner/config/save_config.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

// A 6-bit-address write of one block through the chip's serial interface.
void write_block_6bit(gba::GbaSave& chip, std::uint32_t block, std::uint64_t data) {
  const auto send = [&](std::uint64_t value, int bits) {
    for (int i = bits; i-- > 0;) chip.eeprom_write_bit(static_cast<std::uint16_t>((value >> i) & 1u));
  };
  send(0b10, 2);
  send(block, 6);
  send(data, 64);
  send(0, 1);
  chip.eeprom_read_bit();  // the game polls for ready
}

TEST(EepromDefaultSize, TheFirstRequestSizesTheChipAndItsBatteryFile) {
  testing::TempDir dir;
  const std::string rom = dir.write("game.gba", std::string("rom"));
  SaveConfiguration config;
  std::string error;
  ASSERT_TRUE(resolve_save_configuration(gba::SaveType::eeprom, std::nullopt, 0, nullptr, &config, &error)) << error;
  EXPECT_TRUE(config.size_defaulted);
  gba::GbaSave chip;
  BatterySave save(chip, true);
  ASSERT_TRUE(save.load(config, "", rom, &error)) << error;
  EXPECT_EQ(chip.eeprom_address_bits, 0u) << "unsized until the game speaks";

  write_block_6bit(chip, 2, 0x1122334455667788ull);
  EXPECT_EQ(chip.eeprom_size, 512u);
  EXPECT_EQ(chip.eeprom_cells[16], 0x11);
  EXPECT_EQ(chip.eeprom_bytes().size(), 512u) << "the battery image";
}

TEST(EepromDefaultSize, AConfiguredSizeIsKept) {
  SaveConfiguration config;
  std::string error;
  ASSERT_TRUE(resolve_save_configuration(gba::SaveType::eeprom, std::nullopt, 8192, nullptr, &config, &error));
  EXPECT_FALSE(config.size_defaulted);
  testing::TempDir dir;
  const std::string rom = dir.write("game.gba", std::string("rom"));
  gba::GbaSave chip;
  BatterySave save(chip, true);
  ASSERT_TRUE(save.load(config, "", rom, &error)) << error;
  EXPECT_EQ(chip.eeprom_address_bits, 14u);
  EXPECT_EQ(chip.eeprom_size, 8192u);
}

}  // namespace
}  // namespace gbavantro
