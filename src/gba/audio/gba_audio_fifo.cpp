// Direct sound: the FIFO queues, their timer-driven playback and the FIFO trace.
#include "gba/audio/gba_audio.h"

#include "platform/env_switch.h"

namespace gba {

namespace {

// GBAVANTRO_AUDIO_FIFO_TRACE: on when set, non-empty and not starting with '0'; read once.
bool fifo_trace_switch() {
  static const bool kOn =
      gbavantro::env::is_on("GBAVANTRO_AUDIO_FIFO_TRACE", gbavantro::env::Rule::kOnWhenSet);
  return kOn;
}

}  // namespace

void GbaAudio::fifo_reset(DirectFifo& f) { f = DirectFifo{}; }

void GbaAudio::fifo_clear_queue(DirectFifo& f) {
  // The word already in the shift register keeps playing.
  f.write_index = 0;
  f.read_index = 0;
  f.count = 0;
}

void GbaAudio::fifo_push_word(DirectFifo& f, std::uint32_t word) {
  f.queue[f.write_index] = word;
  f.write_index = static_cast<std::uint8_t>((f.write_index + 1) % kFifoWords);
  if (f.count < kFifoWords) {
    ++f.count;
  } else {
    // A full FIFO drops its oldest word.
    f.read_index = static_cast<std::uint8_t>((f.read_index + 1) % kFifoWords);
  }
}

void GbaAudio::fifo_timer_step(DirectFifo& f, int which, std::uint32_t first, std::uint32_t n,
                               std::uint32_t until) {
  if (f.bytes_remaining == 0 && f.count > 0) {
    f.shift_word = f.queue[f.read_index];
    f.bytes_remaining = kFifoBytesPerWord;
    f.read_index = static_cast<std::uint8_t>((f.read_index + 1) % kFifoWords);
    --f.count;
  }
  // A drained FIFO has shifted its last word down to 0, so it plays silence.
  const auto sample = static_cast<std::int8_t>(f.shift_word & 0xFF);
  for (std::uint32_t slot = first; slot < n; ++slot) f.slot_samples[slot] = sample;

  if (fifo_trace_switch()) {
    if (fifo_trace.empty()) fifo_trace.assign(kFifoTraceSize, FifoTraceEntry{});
    fifo_trace[fifo_trace_write] =
        FifoTraceEntry{samples_generated, static_cast<std::uint8_t>(which), until, first, n,
                       f.count, f.bytes_remaining, sample};
    fifo_trace_write = static_cast<std::uint32_t>((fifo_trace_write + 1) % kFifoTraceSize);
    if (fifo_trace_count < kFifoTraceSize) ++fifo_trace_count;
  }

  if (f.bytes_remaining > 0) {
    f.shift_word >>= 8;
    --f.bytes_remaining;
  }
}

void GbaAudio::timer_overflow(int timer) {
  if (timer != 0 && timer != 1) return;
  const bool clocks_a = fifo_control[0].timer_select == timer;
  const bool clocks_b = fifo_control[1].timer_select == timer;
  if (!clocks_a && !clocks_b) return;
  // The new sample holds from the first slot that has not ended yet to the end of the event;
  // both FIFOs clocked by one overflow share the span.
  const std::uint32_t n = samples_per_event();
  const std::uint32_t until = cycles_until_next_sample();
  const std::uint32_t pending = (until + cycles_per_sample - 1) / cycles_per_sample;
  const std::uint32_t first = n - (pending < n ? pending : n);
  if (clocks_a) fifo_timer_step(fifo[0], 0, first, n, until);
  if (clocks_b) fifo_timer_step(fifo[1], 1, first, n, until);
}

bool GbaAudio::fifo_needs_dma(int which) const {
  return fifo[which == 0 ? 0 : 1].count <= kFifoRefillThreshold;
}

GbaAudio::FifoDebugState GbaAudio::debug_fifo_state(int which) const {
  const DirectFifo& f = fifo[which == 0 ? 0 : 1];
  return FifoDebugState{f.write_index, f.read_index, f.count, f.shift_word, f.bytes_remaining,
                        f.slot_samples};
}

bool GbaAudio::debug_fifo_trace_enabled() { return fifo_trace_switch(); }

GbaAudio::FifoTraceEntry GbaAudio::debug_trace_entry(std::uint32_t index) const {
  if (fifo_trace.empty() || index >= fifo_trace_count) return FifoTraceEntry{};
  const auto oldest = static_cast<std::uint32_t>(
      (fifo_trace_write + kFifoTraceSize - fifo_trace_count) % kFifoTraceSize);
  return fifo_trace[(oldest + index) % kFifoTraceSize];
}

}  // namespace gba
