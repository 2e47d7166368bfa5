// The sample clock, the mixer, and the output and capture rings.
#include <algorithm>
#include <cstdio>

#include "gba/audio/gba_audio.h"

namespace gba {

namespace {

constexpr std::int32_t kPsgMixScale = 600;
constexpr std::int32_t kPsgMasterVolumeSum = 14;  // both master volumes at 7
constexpr std::int32_t kPsgVolumeDivisor[3] = {4, 2, 1};  // PSG code 0, 1, 2; 3 is silent
constexpr std::uint8_t kPsgVolumeOff = 3;
constexpr std::int32_t kFifoMixScale = 24;
constexpr std::int32_t kFifoFullWeight = 4;
constexpr std::int32_t kFifoHalfWeight = 2;

std::int32_t clamp_sample(std::int32_t value) {
  return std::clamp(value, -kSampleLimit, kSampleLimit);
}

}  // namespace

void GbaAudio::run_due_sample_events() {
  while (cycle_accumulator >= kSampleEventCycles) {
    cycle_accumulator -= kSampleEventCycles;
    run_sample_event();
  }
}

std::uint32_t GbaAudio::cycles_until_next_sample_event() const {
  return cycles_until_next_sample();
}

std::uint32_t GbaAudio::samples_per_event() const {
  if (cycles_per_sample > kSampleEventCycles) return 1;
  const std::uint32_t n = kSampleEventCycles / cycles_per_sample;
  return n < kMaxSamplesPerEvent ? n : static_cast<std::uint32_t>(kMaxSamplesPerEvent);
}

// `timing` is the caller's PsgTiming::for_period(cycles_per_sample), worked out once per batch of
// samples rather than once per sample (the period cannot change inside a batch).
std::int32_t GbaAudio::mix_one_sample(std::uint32_t slot, bool include_fifo, const PsgTiming& timing,
                                      ChannelTap* tap) {
  if (!master_enable) return 0;  // nothing advances while the unit is off

  const int s1 = ch1.enabled ? step_sweep_square(ch1, timing) : 0;
  const int s2 = ch2.enabled ? step_square(ch2, timing) : 0;
  const int s3 = (ch3.enabled && ch3.playback_enable) ? step_wave(ch3, timing) : 0;
  const int s4 = ch4.enabled ? step_noise(ch4, timing) : 0;

  // The output is mono: a channel enabled on either side is added once.
  const int levels[4] = {s1, s2, s3, s4};
  std::int32_t psg = 0;
  for (int ch = 0; ch < 4; ++ch) {
    if (psg_output_enable[ch][kLeft] || psg_output_enable[ch][kRight]) psg += levels[ch];
  }
  std::int32_t mixed = 0;
  if (psg_volume_code < kPsgVolumeOff) {
    mixed = psg * (master_volume_left + master_volume_right) / kPsgMasterVolumeSum /
            kPsgVolumeDivisor[psg_volume_code] * kPsgMixScale;
  }

  std::int32_t a = 0;
  std::int32_t b = 0;
  if (include_fifo) {
    a = fifo[0].slot_samples[slot];
    b = fifo[1].slot_samples[slot];
    const std::int32_t wa = a * (fifo_control[0].full_volume ? kFifoFullWeight : kFifoHalfWeight);
    const std::int32_t wb = b * (fifo_control[1].full_volume ? kFifoFullWeight : kFifoHalfWeight);
    // Each side a FIFO is routed to adds it again, so one on both sides counts twice.
    const std::int32_t sides = (fifo_control[0].left ? wa : 0) + (fifo_control[1].left ? wb : 0) +
                               (fifo_control[0].right ? wa : 0) + (fifo_control[1].right ? wb : 0);
    mixed += kFifoMixScale * sides;
  }
  if (tap) {
    *tap = ChannelTap{static_cast<std::int16_t>(s1), static_cast<std::int16_t>(s2),
                      static_cast<std::int16_t>(s3), static_cast<std::int16_t>(s4),
                      static_cast<std::int16_t>(a),  static_cast<std::int16_t>(b)};
  }
  return clamp_sample(mixed);
}

void GbaAudio::sample_until_current_time() {
  // Mix the slots that have ended, so a register write takes effect from the next sample.
  const std::uint32_t n = samples_per_event();
  const std::uint32_t ended = cycle_accumulator / cycles_per_sample;
  const std::uint32_t due = ended < n ? ended : n;
  const PsgTiming timing = PsgTiming::for_period(cycles_per_sample);
  for (std::uint32_t slot = event_mixed; slot < due; ++slot) {
    event_samples[slot] = static_cast<std::int16_t>(mix_one_sample(slot, true, timing, nullptr));
    event_mixed = slot + 1;
  }
}

void GbaAudio::run_sample_event() {
  const std::uint32_t n = samples_per_event();
  std::array<CapSample, kMaxSamplesPerEvent> records{};
  const PsgTiming timing = PsgTiming::for_period(cycles_per_sample);
  for (std::uint32_t slot = event_mixed; slot < n; ++slot) {
    ChannelTap tap;
    std::int32_t sample = 0;
    if (!shadow_armed) {
      sample = mix_one_sample(slot, true, timing, &tap);
    } else {
      float left = 0.0f;
      float right = 0.0f;
      shadow_error.clear();
      shadow.render(mem_view, fifo[0].slot_samples[slot], fifo[1].slot_samples[slot], left,
                    right, shadow_error);
      if (!shadow_error.empty()) {
        std::fprintf(stderr, "[audio] MP2K shadow DEGRADED: %s\n", shadow_error.c_str());
      }
      ++shadow_sample_counter;
      if (++frame_sample_counter >= samples_per_frame) {
        shadow.frame_hook(mem_view, shadow_sample_counter,
                          shadow.driver_count > 0 ? shadow.driver_ram[0] : 0);
        frame_sample_counter = 0;
      }
      const bool replacing = shadow.enabled && shadow.state_valid && shadow.trusted();
      sample = mix_one_sample(slot, !replacing, timing, &tap);
      if (replacing) {
        constexpr float kShadowScale = 24000.0f;
        const auto shadow_level = static_cast<std::int32_t>((left + right) * 0.5f * kShadowScale);
        sample = clamp_sample(sample + shadow_level);
      }
    }
    event_samples[slot] = static_cast<std::int16_t>(sample);
    records[slot] = CapSample{static_cast<std::int16_t>(sample), tap.ch1, tap.ch2, tap.ch3,
                              tap.ch4, tap.direct_a, tap.direct_b};
    event_mixed = slot + 1;
  }

  // Slots mixed earlier by a register write's catch-up keep zeroed capture records.
  for (std::uint32_t i = 0; i < n; ++i) {
    capture[(samples_generated + i) % kCaptureRingSize] = records[i];
    ring_push(event_samples[i]);
  }
  event_mixed = 0;
  samples_generated += n;

  // A FIFO that is not clocked in the next event keeps playing its last sample.
  for (DirectFifo& f : fifo) f.slot_samples.fill(f.slot_samples[n - 1]);
}

void GbaAudio::ring_push(std::int16_t sample) {
  ring[ring_write] = sample;
  ring_write = (ring_write + 1) % kAudioRingSize;
  // A full ring drops its oldest sample, so it holds at most size - 1.
  if (ring_write == ring_read) ring_read = (ring_read + 1) % kAudioRingSize;
}

std::uint64_t GbaAudio::drain_samples(std::int16_t* out, std::uint64_t max) {
  std::uint64_t copied = 0;
  while (copied < max && ring_read != ring_write) {
    out[copied++] = ring[ring_read];
    ring_read = (ring_read + 1) % kAudioRingSize;
  }
  return copied;
}

std::uint64_t GbaAudio::query_capture(std::uint64_t start, std::uint64_t max, CapSample* out,
                                      std::uint64_t& first) const {
  first = start;
  if (capture.empty() || max == 0) return 0;
  const std::uint64_t oldest =
      samples_generated > kCaptureRingSize ? samples_generated - kCaptureRingSize : 0;
  const std::uint64_t s = std::max(start, oldest);
  if (s >= samples_generated) return 0;
  const std::uint64_t count = std::min(max, samples_generated - s);
  for (std::uint64_t i = 0; i < count; ++i) out[i] = capture[(s + i) % kCaptureRingSize];
  first = s;
  return count;
}

}  // namespace gba
