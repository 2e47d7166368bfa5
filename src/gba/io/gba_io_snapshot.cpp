// The "IO_0" payload: the register image, HALT, the unhandled-access counter, DMA statistics,
// timer state and the DMA channels' internal addresses. The keypad states, the serial transfer
// in progress and the DMA cycles owed are not part of it and survive a load. Nor are the DMA
// busy times: they are read on the display clock the state replaces, so a load frees every
// channel.
#include "gba/io/gba_io.h"

namespace gba {

namespace {
// A timer's prescaler remainder is always below the largest prescaler (1,024 cycles a count).
// A larger one can only come from a damaged file, and would make the next tick run a burst of
// counts, one loop turn per overflow on the sound timers.
constexpr std::uint32_t kMaxTimerAccum = 1024 - 1;
}  // namespace

void GbaIo::serialize(gbavantro::debug::SnapshotWriter& writer) const {
  // The timers as if the clock had counted every cycle on them as it went.
  std::array<std::uint8_t, io::kIoRegsSize> image = regs;
  std::array<std::uint16_t, io::kTimers> counter;
  std::array<std::uint32_t, io::kTimers> accum;
  settled_timer_view(counter, accum, &image);
  writer.bytes(image.data(), image.size());
  writer.u8(halted ? 1 : 0);
  writer.u64(io_unhandled);
  for (std::uint64_t v : dma_runs) writer.u64(v);
  for (std::uint64_t v : dma_words) writer.u64(v);
  for (std::uint16_t v : timer_reload) writer.u16(v);
  for (std::uint16_t v : counter) writer.u16(v);
  for (std::uint16_t v : timer_control) writer.u16(v);
  for (std::uint32_t v : accum) writer.u32(v);
  for (std::uint32_t v : dma_next_source) writer.u32(v);
  for (std::uint32_t v : dma_next_dest) writer.u32(v);
}

void GbaIo::deserialize(gbavantro::debug::SnapshotReader& reader) {
  reader.bytes(regs.data(), regs.size());
  halted = reader.u8() != 0;
  io_unhandled = reader.u64();
  for (std::uint64_t& v : dma_runs) v = reader.u64();
  for (std::uint64_t& v : dma_words) v = reader.u64();
  for (std::uint16_t& v : timer_reload) v = reader.u16();
  for (std::uint16_t& v : timer_counter) v = reader.u16();
  for (std::uint16_t& v : timer_control) v = reader.u16();
  for (std::uint32_t& v : timer_accum) {
    v = reader.u32();
    if (v > kMaxTimerAccum) {
      reader.invalidate();
      v = 0;
    }
  }
  for (std::uint32_t& v : dma_next_source) v = reader.u32();
  for (std::uint32_t& v : dma_next_dest) v = reader.u32();
  timer_deferred = 0;
  refresh_timer_countdown();
  dma_busy_until.fill(0);
}

}  // namespace gba
