// A repeating HBlank DMA under the runtime's clock: one transfer at the HBlank of every visible
// line, none in the 68 VBlank lines, whatever size the ticks that carry the clock there.
//
// The transfer copies the next entry of a colour table into the backdrop colour. A line is drawn
// when its HBlank begins, before that HBlank's transfer, so line L of a frame shows the entry
// moved at the end of line L - 1; line 0 shows the last entry of the previous frame, which proves
// that nothing was moved during VBlank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "gba/ppu/gba_ppu.h"
#include "gba/ppu/gba_ppu_timing.h"
#include "runtime/machine/support/published_machine.h"

namespace gbavantro::testing {
namespace {

constexpr std::uint32_t kTableAddress = 0x02000000;  // EWRAM
constexpr std::uint32_t kBackdropAddress = 0x05000000;  // palette entry 0
constexpr std::uint32_t kFramesRun = 3;
constexpr std::uint32_t kVisibleLines = gba::kScreenHeight;
constexpr std::uint32_t kTableEntries = kFramesRun * kVisibleLines + 1;
constexpr std::uint16_t kDestFixed = 2u << gba::io::kDmaDestControlShift;
constexpr std::uint16_t kHblankRepeatCopy = gba::io::kDmaEnable | gba::io::kDmaRepeat |
                                            (gba::io::kDmaTimingHblank << gba::io::kDmaTimingShift) | kDestFixed;
constexpr std::uint16_t kBgr555Mask = 0x7FFF;
constexpr std::uint32_t kChannelMask = 31;

// Distinct colours, none of them black (the backdrop before the first transfer).
std::uint16_t table_colour(std::uint32_t index) { return static_cast<std::uint16_t>((index * 0x0923u + 0x0421u) & kBgr555Mask); }

std::vector<std::uint8_t> rgb_of(std::uint16_t bgr555) {
  const auto widen = [](std::uint32_t c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
  return {widen(bgr555 & kChannelMask), widen((bgr555 >> 5) & kChannelMask), widen((bgr555 >> 10) & kChannelMask)};
}

// Whether every pixel of the latched picture's line shows the colour.
bool line_shows(const gba::GbaPpu& ppu, std::uint32_t y, std::uint16_t bgr555) {
  const std::vector<std::uint8_t> want = rgb_of(bgr555);
  const std::uint8_t* row = ppu.latched_frame.data() + y * gba::kNativeRowBytes;
  for (std::uint32_t x = 0; x < gba::kScreenWidth; ++x) {
    if (!std::equal(want.begin(), want.end(), row + x * gba::kBytesPerPixel)) return false;
  }
  return true;
}

class HblankDma : public PublishedMachine, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  void arm_transfer() {
    for (std::uint32_t i = 0; i < kTableEntries; ++i) bus_->write16(kTableAddress + 2 * i, table_colour(i));
    bus_write_u16(gba::kIoBase + gba::io::DISPCNT, 0);  // mode 0, no layer: every pixel is the backdrop
    bus_write_u32(gba::kIoBase + gba::io::dma_sad(0), kTableAddress);
    bus_write_u32(gba::kIoBase + gba::io::dma_dad(0), kBackdropAddress);
    bus_write_u16(gba::kIoBase + gba::io::dma_cnt_l(0), 1);
    bus_write_u16(gba::kIoBase + gba::io::dma_cnt_h(0), kHblankRepeatCopy);
  }
  // Ticks in steps of the parameter until VBlank of the next frame has begun. Steps stay well
  // below the 68 VBlank lines, so no visible line of the frame after is reached.
  void run_to_next_vblank() {
    const std::uint64_t target = g_runtime_vblank_starts + 1;
    while (g_runtime_vblank_starts < target) runtime_tick(GetParam());
  }
};

TEST_P(HblankDma, CopiesOncePerVisibleLineAndNeverInVblank) {
  arm_transfer();
  for (std::uint32_t frame = 0; frame < kFramesRun; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    run_to_next_vblank();
    EXPECT_EQ(bus_->io.dma_runs[0], std::uint64_t{kVisibleLines} * (frame + 1));
    const std::uint32_t first = frame * kVisibleLines;  // entries moved before this frame
    for (std::uint32_t line = 0; line < kVisibleLines; ++line) {
      const std::uint16_t expected = first + line == 0 ? 0 : table_colour(first + line - 1);
      ASSERT_TRUE(line_shows(*ppu_, line, expected)) << "line " << line << " should show entry " << first + line - 1;
    }
  }
  // Still armed: a repeating transfer stays enabled.
  EXPECT_NE(bus_->io.read16(gba::io::dma_cnt_h(0)) & gba::io::kDmaEnable, 0);
}

// From single cycles to about 16 lines per tick: the catch-up steps the devices event by event
// however far the clock runs ahead of them.
std::string tick_name(const ::testing::TestParamInfo<std::uint32_t>& tick) { return "Cycles" + std::to_string(tick.param); }
INSTANTIATE_TEST_SUITE_P(TickSizes, HblankDma, ::testing::Values(1u, 4u, 7u, 1232u, 4093u, 20000u), tick_name);

}  // namespace
}  // namespace gbavantro::testing
