/*
 * Pins the byte format that the snapshot writer and reader share, and how the reader behaves when
 * data runs out. The writer appends little-endian integers and raw bytes to a buffer, which the
 * reader walks in the same order. A failed read does not throw: it clears a flag that stays
 * cleared, so a caller can read several fields and check once.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"

namespace {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

TEST(SnapshotWriter, LittleEndianLayout) {
  SnapshotWriter w;
  w.u8(0xAB);
  w.u16(0x1234);
  w.u32(0x89ABCDEFu);
  w.u64(static_cast<std::uint64_t>(-1));
  const std::uint8_t raw[3] = {1, 2, 3};
  w.bytes(raw, 3);
  // A run of length zero adds nothing, so the total stays at 1+2+4+8+3 = 18 bytes.
  w.bytes(raw, 0);
  const std::vector<std::uint8_t> want = {0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1,    2,    3};
  EXPECT_EQ(w.buffer, want);
}

TEST(SnapshotReader, RoundTripsEveryWidth) {
  SnapshotWriter w;
  w.u8(7);
  w.u16(0xBEEF);
  w.u32(0xDEADBEEFu);
  w.u64(0x0123456789ABCDEFull);
  SnapshotReader r(w.buffer.data(), w.buffer.size());
  EXPECT_EQ(r.u8(), 7);
  EXPECT_EQ(r.u16(), 0xBEEF);
  EXPECT_EQ(r.u32(), 0xDEADBEEFu);
  EXPECT_EQ(r.u64(), 0x0123456789ABCDEFull);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.at_end());
}

// A multi-byte read keeps the bytes present and reads the missing ones as zero.
struct ShortReadCase {
  std::vector<std::uint8_t> data;
  int width;
  std::uint64_t want;
};

TEST(SnapshotReader, ShortIntegerReadsKeepPresentBytes) {
  const ShortReadCase cases[] = {
      {{}, 1, 0},
      {{0x01}, 2, 0x01},
      {{0x01, 0x02}, 4, 0x0201},
      {{0x01, 0x02, 0x03}, 4, 0x030201},
      {{0x11, 0x22, 0x33, 0x44, 0x55}, 8, 0x5544332211ull},
  };
  for (const auto& c : cases) {
    SnapshotReader r(c.data.data(), c.data.size());
    std::uint64_t got = 0;
    switch (c.width) {
      case 1: got = r.u8(); break;
      case 2: got = r.u16(); break;
      case 4: got = r.u32(); break;
      case 8: got = r.u64(); break;
    }
    EXPECT_EQ(got, c.want) << "width " << c.width << " with " << c.data.size() << " bytes";
    EXPECT_FALSE(r.ok);
    // A short integer read uses up what was left: three bytes read at width 4 give 0x030201 and
    // end the data.
    EXPECT_TRUE(r.at_end());
  }
}

TEST(SnapshotReader, ByteRunIsAllOrNothing) {
  const std::uint8_t data[3] = {0xA1, 0xA2, 0xA3};
  SnapshotReader r(data, 3);
  std::uint8_t dest[4] = {9, 9, 9, 9};
  r.bytes(dest, 4);
  // The OR is zero only if all four bytes were cleared, even though three were available.
  EXPECT_EQ(dest[0] | dest[1] | dest[2] | dest[3], 0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.remaining(), 3u);
  EXPECT_EQ(r.u8(), 0xA1);  // the bytes left are still readable
  EXPECT_FALSE(r.ok);       // and ok stays cleared
}

TEST(SnapshotReader, FlagByteAnyNonZeroIsTrue) {
  const std::uint8_t data[1] = {0x02};
  SnapshotReader r(data, 1);
  EXPECT_TRUE(r.u8() != 0);
}

TEST(SnapshotReader, InvalidateRefusesAPayloadThatIsNotShort) {
  const std::uint8_t data[2] = {0xFF, 0xFF};
  SnapshotReader r(data, 2);
  // The read itself succeeds with 65535, so only the explicit call can clear the flag.
  if (r.u16() > 100) r.invalidate();  // e.g. an index past a table
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.at_end());
}

}  // namespace
