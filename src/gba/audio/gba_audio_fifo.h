// The two direct-sound FIFOs: an eight-word queue that DMA refills, the word being played byte
// by byte, and the FIFO's output for every sample slot of the current sample event.
#pragma once

#include <array>
#include <cstdint>

namespace gba {

inline constexpr std::uint8_t kFifoWords = 8;
inline constexpr std::uint8_t kFifoBytesPerWord = 4;
// A refill moves four words, so asking for one at three queued words never overflows the queue.
inline constexpr std::uint8_t kFifoRefillThreshold = 3;
inline constexpr std::size_t kMaxSamplesPerEvent = 16;

struct DirectFifo {
  std::array<std::uint32_t, kFifoWords> queue{};
  std::uint8_t write_index = 0;
  std::uint8_t read_index = 0;
  std::uint8_t count = 0;
  std::uint32_t shift_word = 0;  // low byte is the current sample
  std::uint8_t bytes_remaining = 0;
  std::array<std::int8_t, kMaxSamplesPerEvent> slot_samples{};
};

struct FifoControl {
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  std::uint8_t timer_select = 0;  // 0 or 1
  std::uint8_t full_volume = 0;   // 1 = 100 %, 0 = 50 %
};

}  // namespace gba
