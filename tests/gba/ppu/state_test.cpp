// The PPU0 save-state payload: layout, round trip, short and damaged payloads, and loading
// under view margins.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debug/snapshot/snapshot_io.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/wide/gba_ppu_wide.h"

namespace {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;

// Counters and flag take 4 + 4 + 4 + 2 + 8 + 1 = 23 bytes, and the image follows them: 23 + 115200
// = 115223.
constexpr std::size_t kPayload = 115223;
// 160 lines of 240 pixels at 3 bytes each, without margins whatever the view.
constexpr std::size_t kImage = 115200;

// Here x counts bytes, not pixels, so neighbouring bytes and lines differ and a shifted copy shows
// up. The offsets use the margins of ppu, so set those before painting.
void paint_native(gba::GbaPpu& ppu, std::vector<std::uint8_t>& frame) {
  const std::uint32_t w = ppu.view_width();
  for (std::uint32_t y = 0; y < 160; ++y)
    for (std::uint32_t x = 0; x < 720; ++x)
      frame[((y + ppu.margin_top) * w + ppu.margin_left) * 3 + x] = static_cast<std::uint8_t>(x * 7 + y);
}

TEST(PpuState, PayloadLayoutIsFixed) {
  gba::GbaPpu ppu;
  ppu.line = 0x12;
  ppu.dot = 0x34;
  ppu.cycle_remainder = 3;
  ppu.vcount = 0x12;
  ppu.frame_count = 0x0102030405060708ull;
  paint_native(ppu, ppu.latched_frame);
  ppu.frame_latched = true;
  SnapshotWriter w;
  ppu.serialize(w);
  ASSERT_EQ(w.buffer.size(), kPayload);
  // Multi-byte fields are little-endian: frame_count fills bytes 14 to 21, its low byte 0x08 first
  // and its top byte 0x01 last. The latch flag is byte 22 and the image starts at 23.
  EXPECT_EQ(w.buffer[0], 0x12);
  EXPECT_EQ(w.buffer[4], 0x34);
  EXPECT_EQ(w.buffer[8], 3);
  EXPECT_EQ(w.buffer[12], 0x12);
  EXPECT_EQ(w.buffer[14], 0x08);
  EXPECT_EQ(w.buffer[21], 0x01);
  EXPECT_EQ(w.buffer[22], 1);
  EXPECT_EQ(w.buffer[23 + 5], 5 * 7);
}

TEST(PpuState, RoundTripRestoresCountersImageAndClearsLatches) {
  gba::GbaPpu a;
  a.tick(123457, 0xFFFF);
  a.frame_count = 77;
  paint_native(a, a.latched_frame);
  a.frame_latched = true;
  SnapshotWriter w;
  a.serialize(w);

  gba::GbaPpu b;
  // Stale latch values, so that the checks at the end can tell a reset from an untouched latch.
  b.bg2_latch.last_line = 40;
  b.bg2_latch.x_valid = true;
  SnapshotReader r(w.buffer.data(), w.buffer.size());
  b.deserialize(r);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(b.line, a.line);
  EXPECT_EQ(b.dot, a.dot);
  EXPECT_EQ(b.cycle_remainder, a.cycle_remainder);
  EXPECT_EQ(b.vcount, a.vcount);
  EXPECT_EQ(b.frame_count, 77u);
  EXPECT_TRUE(b.frame_latched);
  // The payload holds one image, and loading puts it in both the latched and the working frame.
  EXPECT_TRUE(std::equal(a.latched_frame.begin(), a.latched_frame.begin() + kImage, b.latched_frame.begin()));
  EXPECT_TRUE(std::equal(a.latched_frame.begin(), a.latched_frame.begin() + kImage, b.working_frame.begin()));
  EXPECT_EQ(b.bg2_latch.last_line, -1);
  EXPECT_FALSE(b.bg2_latch.x_valid);
}

TEST(PpuState, SavedWithMarginsStoresOnlyTheNativeWindowAndLoadsCentred) {
  gba::GbaPpu a;
  a.set_view_margins(8, 16, 4, 2);
  paint_native(a, a.latched_frame);
  SnapshotWriter w;
  a.serialize(w);
  ASSERT_EQ(w.buffer.size(), kPayload);

  gba::GbaPpu plain;  // loads into a view without margins: the same picture
  SnapshotReader r1(w.buffer.data(), w.buffer.size());
  plain.deserialize(r1);
  // Byte 69 of the first line is 69 * 7 = 483, stored as 227. Margin bytes left in the payload
  // would shift it.
  EXPECT_EQ(plain.latched_frame[23 * 3], static_cast<std::uint8_t>(23 * 3 * 7));

  gba::GbaPpu wide;
  wide.set_view_margins(8, 16, 4, 2);
  // The flag and the pillarbox globals start opposite to what the load must leave. The globals are
  // not members of the picture processor, so their new values outlast this test.
  wide.frame_latched = true;
  g_ws_authored_margin_layers = 0;
  g_ws_pillarbox = 0;
  g_ws_pillarbox_left = 1;
  SnapshotReader r2(w.buffer.data(), w.buffer.size());
  wide.deserialize(r2);
  EXPECT_TRUE(r2.ok);
  EXPECT_FALSE(wide.frame_latched);
  EXPECT_EQ(g_ws_pillarbox, 1);
  EXPECT_EQ(g_ws_pillarbox_left, 0);
  const std::uint32_t width = wide.view_width();
  // The corners of the native window, 4 lines down and 8 pixels in, catch a wrong row stride as
  // well as a wrong origin.
  for (std::uint32_t y : {0u, 159u})
    for (std::uint32_t x : {0u, 719u})
      EXPECT_EQ(wide.working_frame[((y + 4) * width + 8) * 3 + x], static_cast<std::uint8_t>(x * 7 + y));
}

TEST(PpuState, PayloadCutAfterTheCountersLoadsThemWithABlackImage) {
  gba::GbaPpu a;
  a.tick(5000, 0xFFFF);
  a.frame_count = 9;
  std::fill(a.latched_frame.begin(), a.latched_frame.end(), 0x55);
  SnapshotWriter w;
  a.serialize(w);

  gba::GbaPpu b;
  std::fill(b.latched_frame.begin(), b.latched_frame.end(), 0x77);
  // 23 bytes end just before the image. Both frames were filled with non-zero bytes, so the zeros
  // below can only come from the load.
  SnapshotReader r(w.buffer.data(), 23);
  b.deserialize(r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(b.line, a.line);
  EXPECT_EQ(b.frame_count, 9u);
  EXPECT_EQ(b.latched_frame[0], 0);
  EXPECT_EQ(b.latched_frame[kImage - 1], 0);
}

TEST(PpuState, PayloadCutInsideAFieldKeepsItsLowBytes) {
  SnapshotWriter w;
  w.u32(0);
  w.u32(0);
  w.u32(0);
  w.u16(0);
  w.u64(0x1122334455667788ull);
  gba::GbaPpu b;
  SnapshotReader r(w.buffer.data(), 14 + 3);
  // The first 14 bytes hold the fields before frame_count, and the 3 after them are 88 77 66. The
  // missing high bytes count as zero, giving 0x667788.
  b.deserialize(r);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(b.frame_count, 0x667788u);
}

// A damaged state must not leave the timing at a dot it can never leave.
TEST(PpuState, DamagedCountersAreClampedSoTimingKeepsRunning) {
  SnapshotWriter w;
  w.u32(900);      // line
  w.u32(5000);     // dot
  w.u32(77);       // remainder
  w.u16(900);
  w.u64(0);
  w.u8(0);
  // The image is complete, so only the counters are out of range.
  std::vector<std::uint8_t> image(kImage, 0);
  w.bytes(image.data(), image.size());
  gba::GbaPpu b;
  SnapshotReader r(w.buffer.data(), w.buffer.size());
  b.deserialize(r);
  EXPECT_EQ(b.line, 227u);
  EXPECT_EQ(b.dot, 307u);
  EXPECT_EQ(b.cycle_remainder, 3u);
  EXPECT_LE(b.cycles_until_next_event(), 4u);
  const auto result = b.tick(b.cycles_until_next_event(), 0xFFFF);
  EXPECT_EQ(result.frame_wrapped, 1);
  EXPECT_EQ(b.line, 0u);
}

}  // namespace
