/*
 * Builds ROM images in memory, alters chosen fields and checks what parse_rom and detect_save_type
 * report. parse_rom refuses a missing or short image first, then decodes the entry branch, fixed
 * byte and unit code, and its error names the first check that failed. The complement and logo
 * results are reported without affecting ok. The save type comes from a scan for library tags,
 * whose result parse_rom copies into the header together with the offset and the tag text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gba/cart/gba_rom_header.h"
#include "support/temp_dir.h"

namespace {

using gba::SaveType;

// Stores the value low byte first, as the ARM entry word is read. The four bytes must already lie
// inside the vector, since nothing here grows it.
void put32(std::vector<std::uint8_t>& rom, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) rom[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Copies the characters without a terminating zero, so whatever follows in the image stays as it
// was. The text must fit inside the vector.
void put_text(std::vector<std::uint8_t>& rom, std::size_t at, const std::string& text) {
  std::memcpy(rom.data() + at, text.data(), text.size());
}

// A header that passes every check: entry branch to 0x080000C0, fixed byte, unit code 0.
std::vector<std::uint8_t> good_rom(std::size_t size = 0x200) {
  std::vector<std::uint8_t> rom(size, 0);
  // The branch offset 0x2E counts words from two instructions ahead: 0x2E * 4 + 8 is 0xC0, the
  // first byte after the header.
  put32(rom, 0, 0xEA00002E);
  put_text(rom, 0xA0, "VANTROTEST");
  put_text(rom, 0xAC, "ZVTE");
  put_text(rom, 0xB0, "01");
  rom[0xB2] = 0x96;
  return rom;
}

TEST(RomHeader, TooSmallOrMissingImageIsRefusedBeforeAnythingIsParsed) {
  auto rom = good_rom();
  // The tag sits inside the first 191 bytes, so a save type of none shows that the scan did not
  // run on the short image.
  put_text(rom, 0x40, "SRAM_V123");
  // 191 is one byte below the 0xC0 needed. The null pointer comes with a sufficient size, so the
  // pointer itself has to be checked.
  const std::pair<const std::uint8_t*, std::uint64_t> inputs[] = {{rom.data(), 191},
                                                                  {nullptr, 0x200}};
  for (const auto& [data, size] : inputs) {
    const gba::RomHeader h = gba::parse_rom(data, size);
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.error, "rom smaller than header (need at least 0xC0 bytes)");
    EXPECT_EQ(h.save_type, SaveType::none);
    EXPECT_TRUE(h.title.empty());
  }
}

TEST(RomHeader, EntryBranchTargetAndChecksInOrder) {
  const struct {
    std::uint32_t entry;
    std::uint8_t fixed;
    std::uint8_t unit;
    // The target stays 0 unless the entry is an unconditional branch, but it is still filled in
    // when a later check fails. For 0xEBFFFFFE the offset is -2 words, and 0x08000000 + 8 - 8
    // gives 0x08000000.
    std::uint32_t target;
    const char* error;
  } cases[] = {
      {0xEA00002E, 0x96, 0, 0x080000C0, ""},
      {0xEBFFFFFE, 0x96, 0, 0x08000000, ""},  // BL backwards by two words
      {0xE12FFF1E, 0x96, 0, 0, "entry word is not an ARM B/BL"},
      {0x0A00002E, 0x96, 0, 0, "entry word is not an ARM B/BL"},  // conditional branch
      {0xE12FFF1E, 0x00, 1, 0, "entry word is not an ARM B/BL"},  // first failing check wins
      {0xEA00002E, 0x97, 1, 0x080000C0, "fixed byte 0xB2 != 0x96"},
      {0xEA00002E, 0x96, 1, 0x080000C0, "main unit code != 0"},
  };
  for (const auto& c : cases) {
    auto rom = good_rom();
    put32(rom, 0, c.entry);
    rom[0xB2] = c.fixed;
    rom[0xB3] = c.unit;
    const gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
    EXPECT_EQ(h.entry_word, c.entry);
    EXPECT_EQ(h.entry_target, c.target) << std::hex << c.entry;
    EXPECT_EQ(h.ok, std::string(c.error).empty()) << std::hex << c.entry;
    EXPECT_EQ(h.error, c.error);
  }
}

TEST(RomHeader, ComplementIsInformational) {
  std::vector<std::uint8_t> rom(0xC0, 0);
  put32(rom, 0, 0xEA00002E);
  // The bytes 0xA0 to 0xBC are all zero here, so the complement is -(0 + 0x19), which is 0xE7 as a
  // byte.
  EXPECT_EQ(gba::parse_rom(rom.data(), rom.size()).computed_complement, 0xE7);

  rom = good_rom();
  // For good_rom the complement comes to 0x8D, so a stored 0 is a mismatch, yet ok stays true.
  rom[0xBD] = 0x00;
  gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
  EXPECT_TRUE(h.ok);
  EXPECT_FALSE(h.complement_ok);
  // 0xBD lies just after the summed range, so storing the value does not change the sum.
  rom[0xBD] = h.computed_complement;
  EXPECT_TRUE(gba::parse_rom(rom.data(), rom.size()).complement_ok);
}

TEST(RomHeader, TitleLosesOnlyTrailingZeroAndSpaceBytes) {
  auto rom = good_rom();
  const std::uint8_t title[12] = {'A', 'B', 0, 'C', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(rom.data() + 0xA0, title, sizeof title);
  // The explicit length of 4 keeps the zero inside the expected string; without it the literal
  // would end after AB.
  EXPECT_EQ(gba::parse_rom(rom.data(), rom.size()).title, std::string("AB\0C", 4));

  std::memset(rom.data() + 0xA0, ' ', 12);
  EXPECT_EQ(gba::parse_rom(rom.data(), rom.size()).title, "");

  rom = good_rom();
  rom[0xAC + 2] = 0;
  const gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
  EXPECT_EQ(h.game_code, std::string("ZV\0E", 4));
  EXPECT_EQ(h.maker_code, "01");
}

TEST(RomHeader, LogoPlausibilityLimitIs140BlankBytes) {
  for (const std::uint8_t blank : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    auto rom = good_rom();
    // The filler 0x5A is neither blank value, so of the 156 logo bytes exactly 140 count as blank,
    // and the write below makes it 141.
    std::memset(rom.data() + 4, 0x5A, 156);
    std::memset(rom.data() + 4, blank, 140);
    EXPECT_TRUE(gba::parse_rom(rom.data(), rom.size()).logo_plausible);
    rom[4 + 140] = blank;
    EXPECT_FALSE(gba::parse_rom(rom.data(), rom.size()).logo_plausible);
  }
}

TEST(SaveDetection, LowestOffsetWinsThenTableOrder) {
  auto rom = good_rom(0x2000);
  // The tag at the higher offset is written first and still loses to the one at 0x800.
  put_text(rom, 0x1000, "SRAM_V113");
  put_text(rom, 0x800, "FLASH1M_V103");
  std::uint32_t offset = 0;
  std::string tag;
  EXPECT_EQ(gba::detect_save_type(rom.data(), rom.size(), &offset, &tag), SaveType::flash1m);
  EXPECT_EQ(offset, 0x800u);
  EXPECT_EQ(tag, "FLASH1M_V");

  const gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
  EXPECT_EQ(h.save_type, SaveType::flash1m);
  EXPECT_EQ(h.save_signature_offset, 0x800u);
  EXPECT_EQ(h.save_signature, "FLASH1M_V");
}

TEST(SaveDetection, EachTagGivesItsType) {
  const struct {
    const char* text;
    SaveType type;
    // The reported tag ends at the V, without the version digits. No tag here is a prefix of
    // another, so at most one can match at a given offset.
    const char* tag;
  } cases[] = {
      {"EEPROM_V124", SaveType::eeprom, "EEPROM_V"},
      {"SRAM_V113", SaveType::sram, "SRAM_V"},
      {"FLASH1M_V103", SaveType::flash1m, "FLASH1M_V"},
      {"FLASH512_V131", SaveType::flash512, "FLASH512_V"},
      {"FLASH_V126", SaveType::flash512, "FLASH_V"},
  };
  for (const auto& c : cases) {
    auto rom = good_rom(0x400);
    put_text(rom, 0x300, c.text);
    std::uint32_t offset = 0;
    std::string tag;
    EXPECT_EQ(gba::detect_save_type(rom.data(), rom.size(), &offset, &tag), c.type) << c.text;
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(offset, 0x300u);
  }
}

TEST(SaveDetection, OnlyAlignedOffsetsWithSixteenBytesAfterThemAreExamined) {
  auto rom = good_rom(0x400);
  // 0x302 is not a multiple of 4, so the scan steps over this tag. The preset offset and tag must
  // survive, because a search without a match leaves both outputs alone.
  put_text(rom, 0x302, "SRAM_V113");
  std::uint32_t offset = 0xDEAD;
  std::string tag = "untouched";
  EXPECT_EQ(gba::detect_save_type(rom.data(), rom.size(), &offset, &tag), SaveType::none);
  EXPECT_EQ(offset, 0xDEADu);
  EXPECT_EQ(tag, "untouched");

  // In a 20-byte image offset 0 is examined (0 + 16 < 20) and offset 4 is not (4 + 16 == 20).
  std::vector<std::uint8_t> small(20, 0);
  put_text(small, 4, "SRAM_V");
  EXPECT_EQ(gba::detect_save_type(small.data(), small.size(), nullptr, nullptr), SaveType::none);
  put_text(small, 0, "SRAM_V");
  EXPECT_EQ(gba::detect_save_type(small.data(), small.size(), nullptr, nullptr), SaveType::sram);
  // Offset 0 needs 0 + 16 < size, so with exactly 16 bytes nothing is examined, although the tag
  // is there.
  EXPECT_EQ(gba::detect_save_type(small.data(), 16, nullptr, nullptr), SaveType::none);
  EXPECT_EQ(gba::detect_save_type(nullptr, 1000, nullptr, nullptr), SaveType::none);
}

TEST(SaveDetection, TypeNames) {
  EXPECT_STREQ(gba::save_type_name(SaveType::none), "unknown");
  EXPECT_STREQ(gba::save_type_name(SaveType::sram), "SRAM");
  EXPECT_STREQ(gba::save_type_name(SaveType::flash512), "Flash 64KB (512 Kbit)");
  EXPECT_STREQ(gba::save_type_name(SaveType::flash1m), "Flash 128KB (1 Mbit)");
  EXPECT_STREQ(gba::save_type_name(SaveType::eeprom), "EEPROM");
  // A value outside the enumerators still yields a printable string, not a null pointer.
  EXPECT_STREQ(gba::save_type_name(static_cast<SaveType>(7)), "?");
}

TEST(RomHeader, AcceptsTheBuiltTestCartridge) {
  const auto rom = gbavantro::testing::read_bytes(GBAVANTRO_CART_DIR "/hello.gba");
  ASSERT_GE(rom.size(), 0xC0u) << "cart_hello was not built";
  const gba::RomHeader h = gba::parse_rom(rom.data(), rom.size());
  EXPECT_TRUE(h.ok) << h.error;
  EXPECT_TRUE(h.complement_ok);
  EXPECT_EQ(h.title, "HELLO");
  EXPECT_EQ(h.game_code, "ZHLE");
  // The branch has to land in the 0x08000000 region, where the cartridge is mapped; the exact
  // address is left to the build.
  EXPECT_EQ(h.entry_target & 0xFF000000u, 0x08000000u);
}

}  // namespace
