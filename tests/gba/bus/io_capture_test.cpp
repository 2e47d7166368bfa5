// Runs with GBAVANTRO_MMIO_CAP=1 and GBAVANTRO_VERBOSE_IO_WARNINGS=1 (see CMakeLists.txt). The
// ring and the warnings are process-wide: the ring cases measure from the total they find, and
// every case starts with no warning given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gba/bus/gba_guest_clock.h"
#include "gba/io/gba_io.h"

namespace gba {
namespace {

// The clock source is a pointer to this counter, so a test moves guest time simply by assigning to
// it.
std::uint64_t g_test_cycles = 0;
std::uint32_t test_pc() { return 0x08000123; }

class GbaIoCapture : public ::testing::Test {
 protected:
  void SetUp() override { forget_unhandled_io_warnings_for_tests(); }
  void TearDown() override {
    // Detaches the test clock so that it does not remain the process-wide source after the test,
    // even when an assertion ended it early.
    set_guest_clock_source(nullptr, nullptr);
    forget_unhandled_io_warnings_for_tests();
  }
};

TEST_F(GbaIoCapture, RecordsWritesWithClockAndProgramCounter) {
  set_guest_clock_source(&g_test_cycles, &test_pc);
  GbaIo regs;
  ASSERT_TRUE(gba_mmio_cap_enabled());
  // The ring may already hold entries from other tests, so every index below is relative to this
  // total.
  const std::uint64_t base = gba_mmio_cap_total();
  g_test_cycles = 500;
  regs.write32(io::DMA0SAD, 0x02000000);  // captured once, not per half
  regs.write8(io::HALTCNT, 0);
  regs.write8(io::kDebugPortOffset, 'A');
  // Three entries for three calls. The debug port is captured as well, although its address,
  // 0x04000410, lies beyond the 0x400-byte register block.
  ASSERT_EQ(gba_mmio_cap_total(), base + 3);

  std::vector<MmioCapEntry> out(8);
  std::uint64_t first = 99;
  ASSERT_EQ(gba_mmio_cap_query(base, out.size(), out.data(), &first), 3u);
  EXPECT_EQ(first, base);
  EXPECT_EQ(out[0].address, 0x040000B0u);
  EXPECT_EQ(out[0].value, 0x02000000u);
  EXPECT_EQ(out[0].width, 4u);
  EXPECT_EQ(out[0].cycle, 500u);
  EXPECT_EQ(out[0].pc, 0x08000123u);
  EXPECT_EQ(out[2].address, 0x04000410u);
  EXPECT_EQ(out[2].width, 1u);

  // Asking from the end of the ring yields no entries but still reports the requested index, so a
  // reader can poll again from there. A maximum of 0 also yields none.
  EXPECT_EQ(gba_mmio_cap_query(base + 3, 8, out.data(), &first), 0u);
  EXPECT_EQ(first, base + 3);
  EXPECT_EQ(gba_mmio_cap_query(0, 0, out.data(), &first), 0u);
  set_guest_clock_source(nullptr, nullptr);
}

TEST_F(GbaIoCapture, RingKeepsTheNewestEntries) {
  GbaIo regs;
  const std::uint64_t base = gba_mmio_cap_total();
  // One write more than the ring holds, so exactly the oldest entry, the one with value 0, is
  // overwritten.
  for (std::uint64_t i = 0; i < kMmioCapCapacity + 1; ++i) regs.write16(io::IE, static_cast<std::uint16_t>(i));
  EXPECT_EQ(gba_mmio_cap_total(), base + kMmioCapCapacity + 1);
  EXPECT_EQ(gba_mmio_cap_oldest(), base + 1);
  MmioCapEntry entry{};
  std::uint64_t first = 0;
  // Index 0 is no longer held, so the query moves up to the oldest entry still there and reports
  // its index through first.
  ASSERT_EQ(gba_mmio_cap_query(0, 1, &entry, &first), 1u);
  EXPECT_EQ(first, base + 1);
  EXPECT_EQ(entry.value, 1u);
}

TEST_F(GbaIoCapture, UnhandledWarningsAreDeduplicated) {
  GbaIo regs;
  ::testing::internal::CaptureStderr();
  // A halfword at 0x3FF would need byte 0x400, which is past the block, so the whole access counts
  // as unhandled.
  regs.read16(0x3FF);
  regs.read16(0x3FF);
  regs.write16(0x3FF, 1);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(regs.io_unhandled, 3u);
  EXPECT_NE(text.find("[gba:io] unhandled R2 @ 0x040003ff = 0x0"), std::string::npos) << text;
  EXPECT_NE(text.find("[gba:io] unhandled W2 @ 0x040003ff = 0x1"), std::string::npos) << text;
  // The first and last match coincide only if the text occurs once. The counter still includes the
  // repeated read, hence 3 above.
  EXPECT_EQ(text.find("unhandled R2"), text.rfind("unhandled R2")) << "reported once";
}

TEST_F(GbaIoCapture, WarningsStopAfterSixtyFourDistinctAccesses) {
  GbaIo regs;
  ::testing::internal::CaptureStderr();
  // Each address is a distinct access, so deduplication removes none of them. The limit cuts the
  // output at 64 lines plus one notice, while the counter goes on to 70.
  for (std::uint32_t i = 0; i < 70; ++i) regs.read8(0x400 + i);
  const std::string text = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = text.find("unhandled R1"); at != std::string::npos; at = text.find("unhandled R1", at + 1)) ++lines;
  EXPECT_EQ(lines, 64u);
  EXPECT_NE(text.find("further unhandled-I/O warnings suppressed"), std::string::npos);
  EXPECT_EQ(regs.io_unhandled, 70u);
}

}  // namespace
}  // namespace gba
