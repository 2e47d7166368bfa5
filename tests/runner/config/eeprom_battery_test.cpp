// An EEPROM save of no configured size: the game's first request sizes the chip, whatever the
// save file's length, and every flush writes the size the chip settled on, with the file's
// bytes past the chip kept. A configured size holds whatever the game speaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runner/config/battery_save.h"
#include "runner/config/save_config.h"
#include "support/temp_dir.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kOldByte = 0x5A;
constexpr std::uint64_t kBlockData = 0x0123456789ABCDEFull;
constexpr std::uint8_t kBlockFirstByte = 0x01;

// One write request as the game's DMA bit-stream sends it, then the game's poll for ready.
void write_block(gba::GbaSave& chip, std::uint32_t address_bits, std::uint32_t block, std::uint64_t data) {
  const auto send = [&](std::uint64_t value, std::uint32_t bits) {
    for (std::uint32_t i = bits; i-- > 0;) chip.eeprom_write_bit(static_cast<std::uint16_t>((value >> i) & 1u));
  };
  send(0b10, 2);
  send(block, address_bits);
  send(data, 64);
  send(0, 1);
  chip.eeprom_read_bit();
}

SaveConfiguration eeprom_config(std::uint64_t configured_size) {
  SaveConfiguration config;
  std::string error;
  EXPECT_TRUE(resolve_save_configuration(gba::SaveType::none, gba::SaveType::eeprom, configured_size, nullptr,
                                         &config, &error))
      << error;
  return config;
}

std::uint32_t last_block(std::uint64_t chip_size) {
  return static_cast<std::uint32_t>(chip_size / gba::kEepromBlockBytes - 1);
}

// A chip and its battery save on game.sav in a fresh folder, where a save of file_bytes old
// bytes is found first when given.
struct SaveOnDisk {
  explicit SaveOnDisk(std::optional<std::size_t> file_bytes) {
    if (file_bytes) dir.write("game.sav", std::vector<std::uint8_t>(*file_bytes, kOldByte));
  }

  testing::TempDir dir;
  const std::string path = dir.file("game.sav");
  gba::GbaSave chip;
  BatterySave save{chip, true};
};

TEST(EepromBatterySave, TheSizeTheChipSettledOnReachesTheDisk) {
  struct Case {
    const char* name;
    std::optional<std::size_t> file_bytes;  // the save found at start-up
    std::uint32_t game_address_bits;        // what the game speaks
    std::uint64_t chip_size;                // what the chip comes to
  };
  const Case cases[] = {
      {"no save, 6-bit game", std::nullopt, 6, 512},
      {"no save, 14-bit game", std::nullopt, 14, 8192},
      {"512-byte save", 512, 6, 512},
      {"8 KiB save", 8192, 14, 8192},
      {"an 8 KiB chip's save cut short", 1000, 14, 8192},
      {"100-byte save, 6-bit game", 100, 6, 512},
      {"100-byte save, 14-bit game", 100, 14, 8192},
      {"512-byte save, 14-bit game", 512, 14, 8192},
      {"8 KiB save, 6-bit game", 8192, 6, 512},
      {"513-byte save, 6-bit game", 513, 6, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveOnDisk s(c.file_bytes);
    std::string error;
    ASSERT_TRUE(s.save.load(eeprom_config(0), s.path, "", &error)) << error;
    EXPECT_EQ(s.chip.eeprom_address_bits, 0u) << "the file never sizes the chip";

    write_block(s.chip, c.game_address_bits, last_block(c.chip_size), kBlockData);
    ASSERT_EQ(s.chip.eeprom_size, c.chip_size);
    ASSERT_TRUE(s.save.flush()) << s.save.error();
    const std::vector<std::uint8_t> written = testing::read_bytes(s.path);
    const std::size_t file_bytes = c.file_bytes.value_or(0);
    ASSERT_EQ(written.size(), std::max<std::size_t>(c.chip_size, file_bytes));
    EXPECT_EQ(written[c.chip_size - gba::kEepromBlockBytes], kBlockFirstByte);
    EXPECT_EQ(written[0], c.file_bytes ? kOldByte : gba::kErasedByte) << "the rest of the save is kept";
    for (std::size_t i = c.chip_size; i < written.size(); ++i) {
      ASSERT_EQ(written[i], kOldByte) << "byte " << i << " past the chip";
    }
    for (std::size_t i = file_bytes; i + gba::kEepromBlockBytes < c.chip_size; ++i) {
      ASSERT_EQ(written[i], gba::kErasedByte) << "byte " << i << " past the file";
    }
    EXPECT_FALSE(s.chip.dirty);
  }
}

// A size in the configuration is the chip's whatever the save file or the game say: a game that
// speaks the other width gets what that chip makes of its requests, and the file keeps the size.
TEST(EepromBatterySave, AConfiguredSizeHolds) {
  struct Case {
    const char* name;
    std::uint64_t configured;
    std::optional<std::size_t> file_bytes;
    std::uint32_t game_address_bits;
  };
  const Case cases[] = {
      {"512 configured, 14-bit game", 512, std::nullopt, 14},
      {"8 KiB configured, 512-byte save", 8192, 512, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveOnDisk s(c.file_bytes);
    std::string error;
    ASSERT_TRUE(s.save.load(eeprom_config(c.configured), s.path, "", &error)) << error;
    EXPECT_EQ(s.chip.eeprom_size, c.configured);
    write_block(s.chip, c.game_address_bits, 0, kBlockData);
    EXPECT_EQ(s.chip.eeprom_size, c.configured);
    ASSERT_TRUE(s.save.flush()) << s.save.error();
    EXPECT_EQ(testing::read_bytes(s.path).size(), c.configured);
  }

  // A save longer than the configured chip keeps its length and its bytes past the chip.
  SaveOnDisk longer(8192);
  std::string error;
  ASSERT_TRUE(longer.save.load(eeprom_config(512), longer.path, "", &error)) << error;
  write_block(longer.chip, 6, 0, kBlockData);
  ASSERT_TRUE(longer.save.flush()) << longer.save.error();
  std::vector<std::uint8_t> expected(8192, kOldByte);
  for (std::size_t i = 0; i < gba::kEepromBlockBytes; ++i) {
    expected[i] = static_cast<std::uint8_t>(kBlockData >> (8 * (gba::kEepromBlockBytes - 1 - i)));
  }
  EXPECT_EQ(testing::read_bytes(longer.path), expected);

  // Past the largest chip a file is no EEPROM save: refused, never cut down.
  SaveOnDisk s(8193);
  EXPECT_FALSE(s.save.load(eeprom_config(512), s.path, "", &error));
  EXPECT_EQ(error, "save file too large: " + s.path + " (8193 bytes, an EEPROM save is at most 8192 bytes)");
  EXPECT_EQ(testing::read_bytes(s.path), std::vector<std::uint8_t>(8193, kOldByte));
}

}  // namespace
}  // namespace gbavantro
