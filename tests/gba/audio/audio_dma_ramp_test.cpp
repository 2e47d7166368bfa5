// Direct sound end to end through the machine: timer 0 overflows clock FIFO A, and DMA channel 1
// refills it from a byte ramp in EWRAM, as a game's sound driver sets it up.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gba/bus/bus_fixture.h"
#include "gba/bus/gba_bus.h"
#include "gba/ppu/gba_ppu.h"

namespace gba {
namespace {

constexpr std::uint32_t kRampAddress = 0x02000000;
constexpr std::uint32_t kIo = 0x04000000;
constexpr std::uint32_t kDma1Sad = kIo + 0x0BC;
constexpr std::uint32_t kDma1Dad = kIo + 0x0C0;
constexpr std::uint32_t kDma1CntH = kIo + 0x0C6;
constexpr std::uint32_t kTm0CntL = kIo + 0x100;
constexpr std::uint32_t kTm0CntH = kIo + 0x102;
constexpr std::uint16_t kFifoDmaControl = 0xB640;  // on, FIFO timing, 32-bit, repeat, fixed dest
constexpr std::size_t kRampBytes = 8192;

std::vector<std::int16_t> play_ramp_through_dma(std::uint32_t timer_period, std::size_t samples) {
  auto bus = testing::make_bus();
  for (std::size_t i = 0; i < kRampBytes; ++i) bus->ewram[i] = static_cast<std::uint8_t>(i + 1);

  bus->write16(kIo + 0x084, 0x0080);  // SOUNDCNT_X: on
  bus->write16(kIo + 0x082, 0x0104);  // SOUNDCNT_H: FIFO A full volume, right, timer 0
  bus->write32(kDma1Sad, kRampAddress);
  bus->write32(kDma1Dad, kIo + 0x0A0);
  bus->write16(kDma1CntH, kFifoDmaControl);
  bus->write16(kTm0CntL, static_cast<std::uint16_t>(0x10000 - timer_period));
  bus->write16(kTm0CntH, 0x0080);

  // The device catch-up's order: sound first, then the timers, then the display (whose clock
  // tells when a transfer's channel is free again).
  std::vector<std::int16_t> out;
  std::int16_t block[kMaxSamplesPerEvent];
  while (out.size() < samples) {
    const std::uint32_t step =
        std::min(bus->audio.cycles_until_next_sample(), bus->io.cycles_until_next_timer_event());
    bus->audio.tick(step);
    bus->io.tick_timers(step);
    bus.ppu().tick(step, 0);
    const auto n = bus->audio.drain_samples(block, kMaxSamplesPerEvent);
    out.insert(out.end(), block, block + n);
  }
  return out;
}

TEST(AudioDirectSound, RampFedByTimerDmaPlaysAtTheTimerRate) {
  for (std::uint32_t period : {512u, 1024u, 2048u}) {
    SCOPED_TRACE(period);
    const std::size_t per_byte = period / 512;  // output samples per FIFO byte at 32,768 Hz
    const auto out = play_ramp_through_dma(period, 4000 * per_byte);
    std::size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    ASSERT_LT(start, 64u);
    for (std::size_t i = start; i + per_byte < out.size(); ++i) {
      const auto byte = static_cast<std::int8_t>(((i - start) / per_byte + 1) & 0xFF);
      ASSERT_EQ(out[i], byte * 4 * 24) << "sample " << i;  // full volume, one side
    }
  }
}

}  // namespace
}  // namespace gba
