// The sound unit: four PSG channels, the two direct-sound FIFOs, the master mixer and SOUNDBIAS.
// The I/O register file forwards every write to 0x060..0x0AF here and answers reads itself;
// timers 0 and 1 clock the FIFOs; the device catch-up advances the sample clock. Guest time is
// cut into sample events of 1,024 cycles, each producing 1,024 / P mono samples (P = cycles per
// sample from SOUNDBIAS) into an output ring the game runner drains once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gba/audio/gba_audio_channels.h"
#include "gba/audio/gba_audio_fifo.h"
#include "gba/audio_addons/mp2k_shadow.h"

namespace gbavantro::debug {
class SnapshotWriter;
class SnapshotReader;
}  // namespace gbavantro::debug

namespace gba {

inline constexpr std::uint32_t kSampleEventCycles = 1024;
inline constexpr std::uint32_t kBaseSamplePeriod = 512;  // 32,768 samples a second at reset
inline constexpr std::size_t kAudioRingSize = 16'384;
inline constexpr std::size_t kCaptureRingSize = 262'144;
inline constexpr std::size_t kFifoTraceSize = 1024;
inline constexpr std::int32_t kSampleLimit = 32'767;  // symmetric: -32,768 is never produced
// AUD0 payload: the fixed part, then the channel 3/4 trailer (absent in older states).
inline constexpr std::size_t kAud0CoreSize = 274 + 2 * kAudioRingSize;  // 33,042
inline constexpr std::size_t kAud0TrailerSize = 84;
inline constexpr std::size_t kAud0PayloadSize = kAud0CoreSize + kAud0TrailerSize;

struct MixSettings;

class GbaAudio {
 public:
  enum Side : std::uint8_t { kLeft = 0, kRight = 1 };

  struct ChannelTap {
    std::int16_t ch1 = 0, ch2 = 0, ch3 = 0, ch4 = 0;
    std::int16_t direct_a = 0, direct_b = 0;
  };

  struct CapSample {
    std::int16_t mixed = 0;
    std::int16_t ch1 = 0, ch2 = 0, ch3 = 0, ch4 = 0;
    std::int16_t direct_a = 0, direct_b = 0;
  };

  struct FifoDebugState {
    std::uint8_t write = 0;
    std::uint8_t read = 0;
    std::uint8_t count = 0;
    std::uint32_t shift_word = 0;
    std::uint8_t bytes_remaining = 0;
    std::array<std::int8_t, kMaxSamplesPerEvent> samples{};
  };

  struct FifoTraceEntry {
    std::uint64_t base = 0;   // samples generated: number of the event's first sample
    std::uint8_t fifo = 0;    // 0 = A, 1 = B
    std::uint32_t until = 0;  // cycles left in the event
    std::uint32_t start = 0;  // first slot that took the new sample
    std::uint32_t slots = 0;  // samples per event
    std::uint8_t count = 0;   // queued words after the step
    std::uint8_t remaining = 0;
    std::int8_t sample = 0;
  };

  GbaAudio();
  GbaAudio(const GbaAudio&) = delete;
  GbaAudio& operator=(const GbaAudio&) = delete;

  void reset();

  // Register writes, offsets relative to 0x04000000. Only a 32-bit write pushes a FIFO word.
  void write_io8(std::uint32_t offset, std::uint8_t value);
  void write_io16(std::uint32_t offset, std::uint16_t value);
  void write_io32(std::uint32_t offset, std::uint32_t value);
  void update_soundbias(std::uint16_t value);

  void ch1_trigger();
  void ch2_trigger();
  void ch3_trigger();
  void ch4_trigger();

  // Sample clock: the events the cycles complete are run in order. Inline, as the device clock
  // calls it at every step and most steps end no event.
  void tick(std::uint32_t cycles) {
    cycle_accumulator += cycles;
    if (cycle_accumulator >= kSampleEventCycles) run_due_sample_events();
  }
  // Asked by the device clock at every step, so it is inline.
  std::uint32_t cycles_until_next_sample() const {
    return cycle_accumulator >= kSampleEventCycles ? 1 : kSampleEventCycles - cycle_accumulator;
  }
  std::uint32_t cycles_until_next_sample_event() const;
  std::uint32_t samples_per_event() const;

  // Direct sound.
  void timer_overflow(int timer);
  bool fifo_needs_dma(int fifo) const;

  // Output and inspection.
  std::uint64_t drain_samples(std::int16_t* out, std::uint64_t max);
  std::uint64_t query_capture(std::uint64_t start, std::uint64_t max, CapSample* out,
                              std::uint64_t& first) const;
  FifoDebugState debug_fifo_state(int fifo) const;
  bool debug_fifo_trace_enabled();
  FifoTraceEntry debug_trace_entry(std::uint32_t index) const;

  void configure_shadow(const std::vector<Mp2kSig>& signatures, const std::uint8_t* rom,
                        std::uint64_t rom_size, const std::uint8_t* ewram,
                        std::uint64_t ewram_size, const std::uint8_t* iwram,
                        std::uint64_t iwram_size, bool enable);

  void serialize(gbavantro::debug::SnapshotWriter& writer) const;
  void deserialize(gbavantro::debug::SnapshotReader& reader);

  SweepSquareChannel ch1;
  SquareChannel ch2;
  WaveChannel ch3;
  NoiseChannel ch4;

  std::uint8_t master_enable = 0;
  std::uint8_t master_volume_left = 0;   // 0..7
  std::uint8_t master_volume_right = 0;  // 0..7
  std::array<std::array<std::uint8_t, 2>, 4> psg_output_enable{};  // [channel][Side]
  std::uint8_t psg_volume_code = 0;  // 0..3: 25 %, 50 %, 100 %, off

  std::array<DirectFifo, 2> fifo{};  // A, B
  std::array<FifoControl, 2> fifo_control{};

  std::uint16_t soundbias = 0;
  std::uint32_t cycles_per_sample = kBaseSamplePeriod;
  std::uint32_t cycle_accumulator = 0;  // cycles since the last sample event

  std::vector<std::int16_t> ring;
  std::uint64_t ring_write = 0;
  std::uint64_t ring_read = 0;
  std::uint64_t samples_generated = 0;

  std::vector<CapSample> capture;  // record of sample k at k mod size

  std::array<std::int16_t, kMaxSamplesPerEvent> event_samples{};
  std::uint32_t event_mixed = 0;  // slots of the current event already mixed

  std::vector<FifoTraceEntry> fifo_trace;  // allocated at the first traced step
  std::uint32_t fifo_trace_write = 0;
  std::uint32_t fifo_trace_count = 0;

  Mp2kShadow shadow;
  MemView mem_view;
  std::uint8_t shadow_armed = 0;
  std::uint64_t shadow_sample_counter = 0;
  std::uint32_t frame_sample_counter = 0;
  std::uint32_t samples_per_frame = kMp2kFrameSamples;

 private:
  void fifo_reset(DirectFifo& f);
  void fifo_clear_queue(DirectFifo& f);
  void fifo_push_word(DirectFifo& f, std::uint32_t word);
  // `first` .. `n` - 1 are the event's slots that take the new sample, `until` the cycles left.
  void fifo_timer_step(DirectFifo& f, int which, std::uint32_t first, std::uint32_t n, std::uint32_t until);
  std::int32_t mix_one_sample(std::uint32_t slot, bool include_fifo, const MixSettings& mix, ChannelTap* tap);
  void sample_until_current_time();
  void run_due_sample_events();
  std::int32_t mix_shadowed_sample(std::uint32_t slot, const MixSettings& mix, ChannelTap& tap);
  void run_sample_event();
  void ring_push(std::int16_t sample);
  void write_channel_register(std::uint32_t offset, std::uint8_t value);
  void write_mixer_register(std::uint32_t offset, std::uint8_t value);

  std::string shadow_error;  // reused for every render, so the sample path does not allocate
};

}  // namespace gba
