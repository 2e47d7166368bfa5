/*
 * Drives the EEPROM side of GbaSave one bit at a time and checks the replies, the stored bytes and
 * the dirty flag. The helpers build whole requests out of send_bits and take the address width
 * from the object, so configure_eeprom has to run first. A read request arms a 68-bit reply, four
 * dummies and then 64 data bits, while a write reaches the cells at its closing bit. Images loaded
 * as bytes come back through the same serial path.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/cart/gba_save.h"

namespace {

using gba::GbaSave;

void send_bits(GbaSave& save, std::uint64_t value, std::uint32_t count) {
  // The most significant of the count bits leaves first: value 0b10 with count 2 sends 1, then 0.
  // count may be at most 64, the width of value.
  for (std::uint32_t i = 0; i < count; ++i)
    save.eeprom_write_bit(static_cast<std::uint16_t>((value >> (count - 1 - i)) & 1));
}

// Read request: 1, 1, the address most significant bit first, one closing bit.
void request_read(GbaSave& save, std::uint32_t block) {
  send_bits(save, 0b11, 2);
  send_bits(save, block, save.eeprom_address_bits);
  save.eeprom_write_bit(0);
}

// Write request: 1, 0, the address, 64 data bits, one closing bit.
void request_write(GbaSave& save, std::uint32_t block, std::uint64_t data) {
  send_bits(save, 0b10, 2);
  send_bits(save, block, save.eeprom_address_bits);
  send_bits(save, data, 64);
  save.eeprom_write_bit(0);
}

std::uint64_t read_block(GbaSave& save, std::uint32_t block) {
  request_read(save, block);
  // The four dummies have to be taken off the reply first, or the block would come out shifted by
  // four bits.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(save.eeprom_read_bit(), 0) << "dummy bit " << i;
  std::uint64_t value = 0;
  for (int i = 0; i < 64; ++i) value = (value << 1) | save.eeprom_read_bit();
  return value;
}

TEST(EepromConfigure, SizeAddressBitsAndMask) {
  // The mask is the number of 8-byte blocks minus one: 512 / 8 - 1 = 63 and 8192 / 8 - 1 = 1023.
  // An odd size such as 9000 is cut to the 8192 maximum.
  const struct {
    std::uint64_t asked, size;
    std::uint32_t bits, mask;
  } cases[] = {
      {512, 512, 6, 63},      {8192, 8192, 14, 1023},
      {0, 8192, 0, 1023},  // no size given: the largest until the first request sizes it
      {9000, 8192, 14, 1023}, {4, 4, 6, 0},  // smaller than one block: only block 0
  };
  for (const auto& c : cases) {
    GbaSave save;
    save.configure_eeprom(c.asked);
    EXPECT_TRUE(save.eeprom_enabled);
    EXPECT_EQ(save.eeprom_size, c.size) << c.asked;
    EXPECT_EQ(save.eeprom_address_bits, c.bits) << c.asked;
    EXPECT_EQ(save.eeprom_block_mask, c.mask) << c.asked;
  }
}

TEST(Eeprom, NineBitReadReturnsFourDummiesThenTheBlockMsbFirst) {
  GbaSave save;
  save.configure_eeprom(512);
  std::vector<std::uint8_t> image(512, 0xFF);
  const std::uint8_t block5[8] = {0x81, 0x42, 0x24, 0x18, 0x00, 0xFF, 0x0F, 0xF0};
  // Block 5 starts at byte 5 * 8 = 40.
  std::copy(block5, block5 + 8, image.begin() + 40);
  ASSERT_TRUE(save.load_eeprom_bytes(image.data(), image.size()));

  request_read(save, 5);
  EXPECT_TRUE(save.eeprom_reading);
  std::vector<std::uint16_t> reply;
  for (int i = 0; i < 68; ++i) reply.push_back(save.eeprom_read_bit());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(reply[i], 0);
  for (int i = 0; i < 64; ++i) {
    // Bit i sits in byte i / 8, counted down from bit 7: i = 9 is bit 6 of 0x42, which is 1.
    EXPECT_EQ(reply[4 + i], (block5[i / 8] >> (7 - i % 8)) & 1) << "data bit " << i;
  }
  EXPECT_EQ(save.eeprom_read_bit(), 1);  // the 69th read: no read in progress
}

TEST(Eeprom, FreshChipRepliesAllOnesAfterTheDummies) {
  GbaSave save;
  save.configure_eeprom(8192);
  EXPECT_EQ(read_block(save, 1000), ~std::uint64_t{0});
}

TEST(Eeprom, EightyOneBitWriteStoresTheBlockAtTheLastBit) {
  GbaSave save;
  save.configure_eeprom(8192);
  const std::uint64_t data = 0x0123456789ABCDEFull;
  send_bits(save, 0b10, 2);
  send_bits(save, 77, 14);
  send_bits(save, data, 64);
  // So far 2 + 14 + 64 = 80 bits have gone out. Block 77 starts at cell 616, and its most
  // significant byte is stored first.
  EXPECT_EQ(save.eeprom_cells[77 * 8], 0xFF);  // not yet: the closing bit is missing
  save.eeprom_write_bit(1);
  EXPECT_EQ(save.eeprom_cells[77 * 8], 0x01);
  EXPECT_EQ(save.eeprom_cells[77 * 8 + 7], 0xEF);
  EXPECT_TRUE(save.dirty);
  EXPECT_EQ(save.eeprom_read_bit(), 1);  // ready at once: writes are never busy
  EXPECT_EQ(read_block(save, 77), data);
}

TEST(Eeprom, FourteenAddressBitsSelectBlocksByTheLowTenOnly) {
  GbaSave save;
  save.configure_eeprom(8192);
  // 0x3C00 sets address bits 10 to 13, which the mask 1023 removes, so the write lands in block 3.
  request_write(save, 0x3C00 | 3, 0x1122334455667788ull);
  EXPECT_EQ(read_block(save, 3), 0x1122334455667788ull);
}

TEST(Eeprom, RewritingTheSameBytesLeavesDirtyClear) {
  GbaSave save;
  save.configure_eeprom(512);
  // A fresh block already holds all ones, so this write changes no byte.
  request_write(save, 2, ~std::uint64_t{0});
  EXPECT_FALSE(save.dirty);
  request_write(save, 2, 0);
  EXPECT_TRUE(save.dirty);
}

TEST(Eeprom, RequestStartingWithZeroIsDroppedAndCancelsAReply) {
  GbaSave save;
  save.configure_eeprom(512);
  request_read(save, 1);
  ASSERT_TRUE(save.eeprom_reading);
  save.eeprom_write_bit(0);
  // An empty buffer after this 1 shows that the opening 0 and 1 are dropped as a pair; the 1 does
  // not begin a new request.
  save.eeprom_write_bit(1);
  EXPECT_FALSE(save.eeprom_reading);
  EXPECT_TRUE(save.eeprom_bits.empty());
  EXPECT_EQ(save.eeprom_read_bit(), 1);
}

TEST(Eeprom, LoadAndCopyUseOnlyTheConfiguredSize) {
  GbaSave save;
  save.configure_eeprom(512);
  std::vector<std::uint8_t> image(10, 0x33);
  ASSERT_TRUE(save.load_eeprom_bytes(image.data(), image.size()));
  const auto copy = save.eeprom_bytes();
  ASSERT_EQ(copy.size(), 512u);
  EXPECT_EQ(copy[9], 0x33);
  EXPECT_EQ(copy[10], 0xFF);
  // One byte over the configured size: the load is refused and the earlier image stays.
  const std::vector<std::uint8_t> too_big(513, 0);
  EXPECT_FALSE(save.load_eeprom_bytes(too_big.data(), too_big.size()));
  EXPECT_EQ(save.eeprom_bytes()[0], 0x33);
}

}  // namespace
