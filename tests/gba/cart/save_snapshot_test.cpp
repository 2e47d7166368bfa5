/*
 * Checks how GbaSave is written to and restored from a snapshot payload that holds the EEPROM,
 * Flash and SRAM groups in that order. payload_of and load wrap the writer and reader, and load
 * reports the reader's ok flag after deserialize. A payload may end exactly between two groups,
 * which leaves the later chips as they were, but a cut inside a group fails. Several tests patch
 * single fields at fixed offsets to see that broken values are refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/cart/gba_save.h"

namespace {

using gba::GbaSave;
using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

std::vector<std::uint8_t> payload_of(const GbaSave& save) {
  SnapshotWriter writer;
  save.serialize(writer);
  return writer.buffer;
}

bool load(GbaSave& save, const std::vector<std::uint8_t>& bytes) {
  SnapshotReader reader(bytes.data(), bytes.size());
  save.deserialize(reader);
  return reader.ok;
}

// Field offsets inside a payload whose EEPROM request buffer is empty.
constexpr std::size_t kEepromSizeAt = 2;
// The 4-byte count is followed by one byte per buffered request bit, starting at 8214. Each
// buffered bit would therefore move all later offsets up by one, which is why they hold for an
// empty buffer.
constexpr std::size_t kBitCountAt = 8210;
constexpr std::size_t kReadIndexAt = 8214 + 5;
constexpr std::size_t kFlashGroupAt = 8214 + 9;
constexpr std::size_t kFlashLengthAt = 8214 + 27;

// Overwrites four bytes, least significant first: 9000 (0x2328) becomes 28 23 00 00.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(Sav0, LengthForA32KiBSramGame) {
  GbaSave save;
  save.configure_sram(32768);
  // The literal pins the layout itself: 8258 fixed bytes plus the 32768-byte image. The next check
  // ties the constant to the same length.
  EXPECT_EQ(payload_of(save).size(), 41026u);
  EXPECT_EQ(payload_of(save).size(), gba::kSav0FixedBytes + 32768);
}

TEST(Sav0, RoundTripKeepsEveryKindMidTransfer) {
  GbaSave save;
  save.configure_eeprom(512);
  save.configure_flash(131072);
  save.configure_sram(65536);
  save.sram_write(0x1234, 0x56);
  save.flash_write(0x5555, 0xAA);
  save.flash_write(0x2AAA, 0x55);
  save.flash_write(0x5555, 0xB0);
  save.flash_write(0, 1);
  save.flash_write(0x5555, 0xAA);  // leave the command machine mid-sequence
  // Three bits leave a request unfinished, so the payload has to carry a buffer that is not empty.
  save.eeprom_write_bit(1);
  save.eeprom_write_bit(0);
  save.eeprom_write_bit(1);

  const auto bytes = payload_of(save);
  EXPECT_EQ(bytes.size(), gba::kSav0FixedBytes + 3 + 131072 + 65536);
  GbaSave copy;
  ASSERT_TRUE(load(copy, bytes));
  // Serializing the copy again compares every stored field at once, including those not checked by
  // name below.
  EXPECT_EQ(payload_of(copy), bytes);
  EXPECT_EQ(copy.sram_read(0x1234), 0x56);
  EXPECT_EQ(copy.flash_bank, 1);
  EXPECT_EQ(copy.flash_state, gba::kFlashUnlock1);
  EXPECT_EQ(copy.eeprom_bits.size(), 3u);
  EXPECT_TRUE(copy.dirty);
}

TEST(Sav0, PayloadCutAfterAGroupKeepsTheLaterGroups) {
  GbaSave before;
  before.configure_eeprom(512);
  auto bytes = payload_of(before);

  GbaSave save;
  save.configure_flash(65536);
  save.configure_sram(32768);
  save.sram_write(10, 0x99);
  save.flash_array[20] = 0x77;

  // The end iterator is exclusive, so the payload stops right before the first Flash byte.
  std::vector<std::uint8_t> eeprom_only(bytes.begin(), bytes.begin() + kFlashGroupAt);
  ASSERT_TRUE(load(save, eeprom_only));
  EXPECT_TRUE(save.eeprom_enabled);
  EXPECT_TRUE(save.flash_enabled);
  EXPECT_EQ(save.flash_read(20), 0x77);
  EXPECT_EQ(save.sram_read(10), 0x99);

  // Cut after the Flash group: Flash is replaced, SRAM stays.
  const std::size_t flash_end = kFlashLengthAt + 4;  // the empty Flash array of `before`
  std::vector<std::uint8_t> without_sram(bytes.begin(), bytes.begin() + flash_end);
  ASSERT_TRUE(load(save, without_sram));
  EXPECT_FALSE(save.flash_enabled);
  EXPECT_EQ(save.sram_read(10), 0x99);
}

TEST(Sav0, ShortPayloadClearsOk) {
  GbaSave save;
  save.configure_sram(32768);
  auto bytes = payload_of(save);
  // The lengths 0, 1 and 100 end inside the EEPROM group, and the last one loses the final byte of
  // the SRAM image. None falls on a border between groups.
  for (const std::size_t keep :
       {std::size_t{0}, std::size_t{1}, std::size_t{100}, bytes.size() - 1}) {
    GbaSave target;
    EXPECT_FALSE(load(target, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + keep)))
        << keep;
  }
}

TEST(Sav0, PayloadsBreakingAnInvariantAreRefusedWithoutLargeAllocations) {
  GbaSave source;
  source.configure_sram(32768);
  const auto good = payload_of(source);
  // Counted back from the end: 41026 - 32768 - 4 = 8254 for the image length, and the chip size
  // starts 8 bytes earlier, at 8246.
  const std::size_t sram_length_at = good.size() - 32768 - 4;
  const std::size_t sram_size_at = sram_length_at - 8;

  // Each case breaks one field of a good payload. A reply has 68 bits, so index 68 is the first
  // one past it, and 200 exceeds the 81 bits of the longest request.
  const struct {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"EEPROM size above 8 KiB", kEepromSizeAt, 9000},
      {"request buffer longer than any request", kBitCountAt, 200},
      {"request buffer length beyond the payload", kBitCountAt, 0xFFFFFFFF},
      {"reply index past the reply", kReadIndexAt, 68},
      {"Flash array length beyond the payload", kFlashLengthAt, 0x7FFFFFFF},
      {"SRAM length differs from its size", sram_length_at, 100},
      {"SRAM size that no chip has", sram_size_at, 1000},
  };
  for (const auto& c : cases) {
    auto bytes = good;
    put32(bytes, c.at, c.value);
    GbaSave target;
    EXPECT_FALSE(load(target, bytes)) << c.what;
    // No image may grow beyond the payload itself: a length such as 0x7FFFFFFF has to be checked
    // against the bytes left before anything is allocated.
    EXPECT_LE(target.sram_image.size(), bytes.size()) << c.what;
    EXPECT_LE(target.flash_array.size(), bytes.size()) << c.what;
    EXPECT_LE(target.eeprom_size, gba::kEepromMaxSize) << c.what;
    // Whatever was restored, accesses stay inside the images.
    target.sram_write(0xFFFF, 1);
    target.sram_read(0x12345);
    target.flash_write(0x5555, 0xAA);
    target.flash_read(0xFFFF);
    // 100 bits run past the end of both an 81-bit request and a 68-bit reply, so the wrap-up of
    // each is exercised from whatever state was restored.
    for (int i = 0; i < 100; ++i) target.eeprom_write_bit(1);
    for (int i = 0; i < 100; ++i) target.eeprom_read_bit();
  }
}

TEST(Sav0, RequestBitsMustBeZeroOrOne) {
  GbaSave source;
  source.configure_eeprom(512);
  source.eeprom_write_bit(1);
  auto bytes = payload_of(source);
  // This is the byte of the single buffered bit, right after the 4-byte count.
  bytes[kBitCountAt + 4] = 2;
  GbaSave target;
  EXPECT_FALSE(load(target, bytes));
}

}  // namespace
