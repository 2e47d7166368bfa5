/*
 * Tests the cartridge mapper that redirects 0x200-byte pages of the low ROM area into a large
 * image. configure decides from the image size and a header letter whether the mapper is active.
 * Writes then set up source, destination and size, and a command write applies them to the page
 * table that translate reads. With the mapper disabled, translate only checks bounds and returns
 * the offset unchanged. Snapshots carry this state between mappers configured for the same kind of
 * image.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gba/bus/gba_matrix_memory.h"

namespace gba {
namespace {

constexpr std::uint64_t k16MiB = 0x1000000;
constexpr std::uint64_t k64MiB = 0x4000000;

std::vector<std::uint8_t> header_only_image(char game_code_letter) {
  // configure() reads only the header byte; translate() only needs the size.
  std::vector<std::uint8_t> image(0x100);
  // The letter at 0xAC is what configure looks at: in these tests a 64 MiB image with 'M' enables
  // the mapper and one with 'B' does not.
  image[0xAC] = static_cast<std::uint8_t>(game_code_letter);
  return image;
}

std::uint64_t translated(const GbaMatrixMemory& m, std::uint64_t offset, std::uint64_t width = 2) {
  // Starts from a value no image offset can have, so a refused translation also fails the caller's
  // comparison.
  std::uint64_t out = ~0ull;
  EXPECT_TRUE(m.translate(offset, width, &out)) << std::hex << offset;
  return out;
}

TEST(GbaMatrixMemory, SmallImageTranslatesAsTheIdentityBoundedBySize) {
  const auto image = header_only_image('M');
  GbaMatrixMemory m;
  m.configure(image.data(), k16MiB);
  EXPECT_FALSE(m.enabled) << "16 MiB never enables the mapper";
  EXPECT_EQ(translated(m, 0x100), 0x100u);
  // The last halfword ends exactly at 0x1000000 and is accepted. One byte further the access would
  // cross the end of the image and is refused, as are a zero width and a null result pointer.
  EXPECT_EQ(translated(m, 0xFFFFFE), 0xFFFFFEu);
  std::uint64_t out = 0;
  EXPECT_FALSE(m.translate(0xFFFFFF, 2, &out));
  EXPECT_FALSE(m.translate(0x100, 0, &out));
  EXPECT_FALSE(m.translate(0x100, 2, nullptr));
}

TEST(GbaMatrixMemory, UnconfiguredMapperTranslatesNothing) {
  GbaMatrixMemory m;
  std::uint64_t out = 0;
  EXPECT_FALSE(m.translate(0, 1, &out));
}

TEST(GbaMatrixMemory, LargeImageWithMapperCodeStartsWithShiftedUpperPages) {
  const auto image = header_only_image('M');
  GbaMatrixMemory m;
  m.configure(image.data(), k64MiB);
  ASSERT_TRUE(m.enabled);
  // Offset 0x1234 is byte 0x34 of page 9. Pages from 8 up start out mapped from 0x200, so page 9
  // begins at 0x400 and the result is 0x434.
  EXPECT_EQ(translated(m, 0x1234), 0x434u);
  EXPECT_EQ(translated(m, 0x0234), 0x234u);
  // The initial block is 0x1000 bytes taken from 0x200, so it ends at 0x1200.
  EXPECT_EQ(m.mapped_end, 0x1200u);

  const auto other = header_only_image('B');
  GbaMatrixMemory plain;
  plain.configure(other.data(), k64MiB);
  EXPECT_FALSE(plain.enabled);
  EXPECT_EQ(translated(plain, 0x1234), 0x1234u);
}

TEST(GbaMatrixMemory, RegisterWritesRemapPages) {
  const auto image = header_only_image('M');
  GbaMatrixMemory m;
  m.configure(image.data(), k64MiB);
  // Destination, size and source only take effect with the command write, which therefore comes
  // last. The size is given in pages: 8 * 0x200 is 0x1000 bytes, and so the mapped end is
  // 0x2000000 + 0x1000.
  m.write32(0x08800108, 0x1000);
  m.write32(0x0880010C, 8);
  m.write32(0x08800104, 0x2000000);
  m.write32(0x08800100, 1);
  EXPECT_EQ(m.remap_count, 1u);
  EXPECT_EQ(m.mapped_end, 0x2001000u);
  for (std::uint32_t page = 8; page < 16; ++page) EXPECT_EQ(m.pages[page], 0x2000000 + (page - 8) * 0x200);
  EXPECT_EQ(translated(m, 0x1010), 0x2000010u);
  EXPECT_EQ(m.pages[7], 0xE00u) << "pages below the destination keep their mapping";
}

TEST(GbaMatrixMemory, InvalidRemapsAndZeroSizesChangeNothing) {
  const auto image = header_only_image('M');
  struct Case {
    const char* name;
    std::uint32_t dest;
    std::uint32_t size_pages;
  };
  // 0x1100 is not a multiple of 0x200, and a block of 8 pages at 0x1800 would end at 0x2800.
  // Either one leaves the page table and the remap count untouched.
  const Case cases[] = {
      {"destination not page aligned", 0x1100, 1},
      {"block reaching past the aperture", 0x1800, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GbaMatrixMemory m;
    m.configure(image.data(), k64MiB);
    const auto pages_before = m.pages;
    m.write32(0x08800108, c.dest);
    m.write32(0x0880010C, c.size_pages);
    m.write32(0x08800100, 0x11);
    EXPECT_EQ(m.pages, pages_before);
    EXPECT_EQ(m.remap_count, 0u);
  }
  GbaMatrixMemory m;
  m.configure(image.data(), k64MiB);
  m.write32(0x0880010C, 0);
  EXPECT_EQ(m.size, 0x1000u) << "a size of 0 keeps the previous size";
}

TEST(GbaMatrixMemory, HalfwordWritesKeepPartOfTheUpperHalf) {
  const auto image = header_only_image('M');
  GbaMatrixMemory m;
  m.configure(image.data(), k64MiB);
  m.write32(0x08800104, 0x3FFFFFF);
  m.write16(0x08800106, 0x1234);  // bit 1 of the address is ignored: same register
  // A halfword replaces the low 16 bits and leaves the upper ones in place: 0x3FFFFFF becomes
  // 0x3FF1234.
  EXPECT_EQ(m.source, 0x3FF1234u);
  m.write32(0x08800148, 0x7FFFFF);  // registers repeat every 64 bytes
  m.write16(0x08800148, 0x0200);
  // 0x08800148 is 0x40 above 0x08800108 and so reaches the same destination register; 0x7FFFFF
  // keeps its 0x7F and becomes 0x7F0200.
  EXPECT_EQ(m.dest, 0x7F0200u);
  m.write16(0x08800100, 0x11);
  // The command value is stored even though the remap it asks for is refused.
  EXPECT_EQ(m.command, 0x11u);
  EXPECT_EQ(m.remap_count, 0u) << "destination out of range";
}

TEST(GbaMatrixMemory, WritesToADisabledMapperOrOtherAddressesAreIgnored) {
  const auto image = header_only_image('B');
  GbaMatrixMemory m;
  m.configure(image.data(), k64MiB);
  m.write32(0x08800104, 0x1234);
  EXPECT_EQ(m.source, 0u);
  EXPECT_FALSE(GbaMatrixMemory::is_register_address(0x08800200));
  // The register window also appears in the ROM region at 0x0C000000, and 0x1FC is the offset of
  // its last word; 0x200 is already outside.
  EXPECT_TRUE(GbaMatrixMemory::is_register_address(0x0C8001FC));
}

TEST(GbaMatrixMemory, SnapshotRoundTripsAndRefusesAnotherImage) {
  const auto image = header_only_image('M');
  GbaMatrixMemory saved;
  saved.configure(image.data(), k64MiB);
  // Maps page 0 to 0x3000000 with a one-page block. Neither value is a default, so restored state
  // can be told apart from a freshly configured mapper.
  saved.write32(0x08800108, 0);
  saved.write32(0x0880010C, 1);
  saved.write32(0x08800104, 0x3000000);
  saved.write32(0x08800100, 1);
  gbavantro::debug::SnapshotWriter writer;
  saved.serialize(writer);
  ASSERT_EQ(writer.buffer.size(), GbaMatrixMemory::kPayloadSize);

  GbaMatrixMemory same;
  // The mapper has to be configured before it is restored, since the snapshot is only taken over
  // when it suits the configured image.
  same.configure(image.data(), k64MiB);
  gbavantro::debug::SnapshotReader reader(writer.buffer.data(), writer.buffer.size());
  same.deserialize(reader);
  EXPECT_TRUE(reader.ok);
  EXPECT_TRUE(same.enabled);
  EXPECT_EQ(same.pages, saved.pages);
  EXPECT_EQ(same.remap_count, 1u);

  GbaMatrixMemory smaller;
  smaller.configure(image.data(), k16MiB);
  gbavantro::debug::SnapshotReader other(writer.buffer.data(), writer.buffer.size());
  // The saved state does not fit a 16 MiB image, so the mapper stays disabled and keeps its own
  // image size. The size of 0x1000 and the zero in page 0 show that neither the saved 0x200 nor
  // 0x3000000 got through.
  smaller.deserialize(other);
  EXPECT_FALSE(smaller.enabled);
  EXPECT_EQ(smaller.rom_size, k16MiB);
  EXPECT_EQ(smaller.size, 0x1000u);
  EXPECT_EQ(smaller.pages[0], 0u);
  EXPECT_EQ(smaller.mapped_end, 0u);
}

}  // namespace
}  // namespace gba
