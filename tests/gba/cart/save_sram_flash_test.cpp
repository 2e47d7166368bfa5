/*
 * Exercises the SRAM and Flash chips of GbaSave through the byte reads and writes a game would
 * make, and through whole-image loads. The Flash helpers send the command sequences that move the
 * chip's state machine: two unlock writes, then a command, then for some commands a further write
 * with the data, bank or sector. Both chips read 0xFF when erased or switched off, and the shared
 * dirty flag tells whether a save has changed. Tests clear that flag by hand between steps so that
 * a check sees one operation alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/cart/gba_save.h"

namespace {

using gba::GbaSave;

// The three writes must come in this order and at these addresses. Any command that takes an
// operand, such as 0xA0 or 0xB0, expects it in the very next write.
void flash_command(GbaSave& save, std::uint8_t command) {
  save.flash_write(0x5555, 0xAA);
  save.flash_write(0x2AAA, 0x55);
  save.flash_write(0x5555, command);
}

void flash_program(GbaSave& save, std::uint32_t offset, std::uint8_t value) {
  flash_command(save, 0xA0);
  save.flash_write(offset, value);
}

// Erasing needs a second unlock after 0x80. The last write selects the extent: kind 0x30 erases
// the sector holding offset, and kind 0x10 at 0x5555 erases the whole chip.
void flash_erase(GbaSave& save, std::uint32_t offset, std::uint8_t kind) {
  flash_command(save, 0x80);
  save.flash_write(0x5555, 0xAA);
  save.flash_write(0x2AAA, 0x55);
  save.flash_write(offset, kind);
}

TEST(SaveConfigure, SizesFallBackToTheDefaults) {
  // SRAM accepts 32768 and 65536 and otherwise becomes 32768. Flash becomes 131072 with two banks
  // unless 65536 is asked for, so 100000 is not rounded to a nearby size but replaced by each
  // chip's default.
  const struct {
    std::uint64_t asked;
    std::uint64_t sram, flash;
    std::uint32_t banks;
  } cases[] = {
      {65536, 65536, 65536, 1}, {32768, 32768, 131072, 2},  {131072, 32768, 131072, 2},
      {0, 32768, 131072, 2},    {100000, 32768, 131072, 2},
  };
  for (const auto& c : cases) {
    GbaSave sram;
    sram.configure_sram(c.asked);
    EXPECT_EQ(sram.sram_size, c.sram) << c.asked;
    EXPECT_EQ(sram.sram_image.size(), c.sram);
    GbaSave flash;
    flash.configure_flash(c.asked);
    EXPECT_EQ(flash.flash_size, c.flash) << c.asked;
    EXPECT_EQ(flash.flash_bank_count, c.banks);
    EXPECT_EQ(flash.flash_array.size(), c.flash);
  }
}

TEST(SaveChips, FreshOrOffChipsReadErased) {
  GbaSave off;
  EXPECT_EQ(off.sram_read(0), 0xFF);
  EXPECT_EQ(off.flash_read(0), 0xFF);
  EXPECT_EQ(off.eeprom_read_bit(), 1);
  // Writes to a chip that was never configured must neither store anything nor mark the save as
  // changed.
  off.sram_write(0, 1);
  off.flash_write(0x5555, 0xAA);
  EXPECT_FALSE(off.dirty);
  EXPECT_TRUE(off.sram_bytes().empty());
  EXPECT_TRUE(off.flash_bytes().empty());
  EXPECT_TRUE(off.eeprom_bytes().empty());

  GbaSave sram;
  sram.configure_sram(32768);
  GbaSave flash;
  flash.configure_flash(131072);
  // 0xFFFF lies beyond a 32 KiB SRAM and reads its mirror at 0x7FFF.
  for (std::uint32_t offset : {0u, 0x1234u, 0x7FFFu, 0xFFFFu}) {
    EXPECT_EQ(sram.sram_read(offset), 0xFF);
    EXPECT_EQ(flash.flash_read(offset), 0xFF);
  }
}

TEST(Sram, RepeatsThroughTheWindowAndMarksDirtyOnlyOnChange) {
  GbaSave save;
  save.configure_sram(32768);
  save.sram_write(0x8000, 0x5A);  // mirror of offset 0
  EXPECT_EQ(save.sram_read(0), 0x5A);
  // 0x18000 is three times 0x8000, so a 32 KiB chip sees offset 0 again.
  EXPECT_EQ(save.sram_read(0x18000), 0x5A);
  EXPECT_TRUE(save.dirty);

  save.dirty = false;
  save.sram_write(0, 0x5A);
  EXPECT_FALSE(save.dirty);

  GbaSave large;
  // At 64 KiB, offset 0x8000 is a cell of its own and no longer a mirror of 0.
  large.configure_sram(65536);
  large.sram_write(0x8000, 1);
  EXPECT_EQ(large.sram_read(0), 0xFF);
  EXPECT_EQ(large.sram_read(0x8000), 1);
}

TEST(Sram, LoadingAnImage) {
  GbaSave save;
  save.configure_sram(32768);
  save.sram_write(500, 7);
  const std::vector<std::uint8_t> image(100, 0x42);
  ASSERT_TRUE(save.load_sram_bytes(image.data(), image.size()));
  // The write to offset 500 had set the flag; loading an image clears it, since the contents now
  // match what was loaded.
  EXPECT_FALSE(save.dirty);
  EXPECT_EQ(save.sram_read(99), 0x42);
  EXPECT_EQ(save.sram_read(100), 0xFF);
  EXPECT_EQ(save.sram_read(500), 0xFF);  // the rest is erased, not kept

  const std::vector<std::uint8_t> too_big(32769, 0x11);
  EXPECT_FALSE(save.load_sram_bytes(too_big.data(), too_big.size()));
  EXPECT_EQ(save.sram_read(0), 0x42);
  // A null pointer is refused when a length comes with it. With length 0, below, it counts as an
  // empty image and erases the whole chip.
  EXPECT_FALSE(save.load_sram_bytes(nullptr, 5));

  EXPECT_TRUE(save.load_sram_bytes(nullptr, 0));
  EXPECT_EQ(save.sram_read(0), 0xFF);
  EXPECT_EQ(save.sram_bytes(), std::vector<std::uint8_t>(32768, 0xFF));

  GbaSave off;
  EXPECT_FALSE(off.load_sram_bytes(image.data(), image.size()));
}

TEST(Flash, IdentificationModeAndReset) {
  // Each size answers as its own chip: a 512 Kbit part for 64 KiB, a 1 Mbit part for 128 KiB.
  const struct {
    std::uint64_t size;
    std::uint8_t manufacturer, device;
  } chips[] = {{65536u, 0x32, 0x1B}, {131072u, 0xC2, 0x09}};
  for (const auto& chip : chips) {
    const std::uint64_t size = chip.size;
    GbaSave save;
    save.configure_flash(size);
    flash_command(save, 0x90);
    EXPECT_TRUE(save.flash_id_mode);
    EXPECT_EQ(save.flash_read(0), chip.manufacturer);
    EXPECT_EQ(save.flash_read(1), chip.device);
    EXPECT_EQ(save.flash_read(2), 0xFF);
    // 0xF0 leaves identification mode at any address and without the unlock writes. Offset 0 then
    // shows the array again instead of the manufacturer byte.
    save.flash_write(0x1234, 0xF0);
    EXPECT_FALSE(save.flash_id_mode);
    EXPECT_EQ(save.flash_read(0), 0xFF);
  }
}

TEST(Flash, ProgramReplacesTheByteAndF0IsDataWhileProgramming) {
  GbaSave save;
  save.configure_flash(131072);
  // The byte after the 0xA0 command is taken as data, so 0xF0 is stored here and does not act as a
  // reset.
  flash_program(save, 0x1234, 0xF0);
  EXPECT_EQ(save.flash_read(0x1234), 0xF0);
  EXPECT_TRUE(save.dirty);
  EXPECT_EQ(save.flash_state, gba::kFlashIdle);

  flash_program(save, 0x1234, 0x0F);  // sets bits as well as clearing them
  EXPECT_EQ(save.flash_read(0x1234), 0x0F);

  save.dirty = false;
  // Programming the value already stored goes through the full sequence but changes nothing, so
  // the flag stays clear.
  flash_program(save, 0x1234, 0x0F);
  EXPECT_FALSE(save.dirty);

  // Programming without the unlock sequence does nothing.
  save.flash_write(0x2000, 0x00);
  EXPECT_EQ(save.flash_read(0x2000), 0xFF);
}

TEST(Flash, BrokenSequencesFallBackToIdle) {
  GbaSave save;
  save.configure_flash(65536);
  save.flash_write(0x5555, 0xAA);
  save.flash_write(0x2AAB, 0x55);  // wrong address
  EXPECT_EQ(save.flash_state, gba::kFlashIdle);
  // No reset is needed after a broken sequence: the next unlock starts from idle.
  save.flash_write(0x5555, 0xAA);
  save.flash_write(0x2AAA, 0x55);
  save.flash_write(0x5554, 0xA0);  // command at the wrong address
  EXPECT_EQ(save.flash_state, gba::kFlashIdle);
  // Had the misplaced 0xA0 been accepted, this write would program 0x12 into offset 0.
  save.flash_write(0x0000, 0x12);
  EXPECT_EQ(save.flash_read(0), 0xFF);
}

TEST(Flash, SectorAndChipErase) {
  GbaSave save;
  save.configure_flash(131072);
  // The three bytes mark the edges: the first and last of one sector and the first of the next,
  // which has to survive the sector erase.
  flash_program(save, 0x3000, 1);
  flash_program(save, 0x3FFF, 2);
  flash_program(save, 0x4000, 3);
  save.dirty = false;
  flash_erase(save, 0x3ABC, 0x30);  // erases the 4 KiB sector 0x3000-0x3FFF
  EXPECT_EQ(save.flash_read(0x3000), 0xFF);
  EXPECT_EQ(save.flash_read(0x3FFF), 0xFF);
  EXPECT_EQ(save.flash_read(0x4000), 3);
  EXPECT_TRUE(save.dirty);

  save.dirty = false;
  flash_erase(save, 0x3000, 0x30);  // already erased: still counts as a change
  EXPECT_TRUE(save.dirty);

  flash_erase(save, 0x5555, 0x10);
  EXPECT_EQ(save.flash_read(0x4000), 0xFF);
  // The image covers both 64 KiB banks, although bank 0 was selected during the chip erase.
  EXPECT_EQ(save.flash_bytes(), std::vector<std::uint8_t>(131072, 0xFF));
}

TEST(Flash, BankSelectDependsOnChipSize) {
  GbaSave big;
  big.configure_flash(131072);
  flash_command(big, 0xB0);
  // The bank number travels in the data byte of the write that follows 0xB0.
  big.flash_write(0x0000, 1);
  EXPECT_EQ(big.flash_bank, 1);
  flash_program(big, 0x0010, 0x77);
  // Bank 1 adds 0x10000 to the offset, so 0x0010 is cell 0x10010 of the array.
  EXPECT_EQ(big.flash_array[0x10010], 0x77);
  EXPECT_EQ(big.flash_read(0x0010), 0x77);
  flash_command(big, 0xB0);
  big.flash_write(0x0000, 0);
  EXPECT_EQ(big.flash_read(0x0010), 0xFF);

  GbaSave small;
  small.configure_flash(65536);
  // A 64 KiB chip has a single bank, so asking for bank 1 leaves bank 0 selected.
  flash_command(small, 0xB0);
  small.flash_write(0x0000, 1);
  EXPECT_EQ(small.flash_bank, 0);
}

TEST(Flash, LoadingAnImageResetsTheCommandState) {
  GbaSave save;
  save.configure_flash(65536);
  // With identification mode still on, the read of offset 0 below would return the manufacturer
  // byte 0x32 instead of the loaded 1.
  flash_command(save, 0x90);
  const std::vector<std::uint8_t> image = {1, 2, 3};
  ASSERT_TRUE(save.load_flash_bytes(image.data(), image.size()));
  EXPECT_FALSE(save.flash_id_mode);
  EXPECT_EQ(save.flash_read(0), 1);
  EXPECT_EQ(save.flash_read(3), 0xFF);
  const std::vector<std::uint8_t> too_big(65537, 0);
  EXPECT_FALSE(save.load_flash_bytes(too_big.data(), too_big.size()));
  EXPECT_EQ(save.flash_read(0), 1);
}

}  // namespace
