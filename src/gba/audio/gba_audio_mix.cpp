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

// What a batch of samples shares: register writes, the only thing that changes the mixer
// settings or the sample period, come between batches.
struct MixSettings {
  PsgTiming timing;
  std::array<bool, 4> psg_heard{};  // the channel is routed to either side
  std::int32_t psg_volume_sum = 0;  // both master volumes
  std::uint8_t psg_volume_code = 0;
  std::array<std::int32_t, 2> fifo_weight{};  // a FIFO's weight, once per side it is routed to
};

namespace {

MixSettings mix_settings(const GbaAudio& audio) {
  MixSettings m;
  m.timing = PsgTiming::for_period(audio.cycles_per_sample);
  for (int ch = 0; ch < 4; ++ch) {
    m.psg_heard[ch] = audio.psg_output_enable[ch][GbaAudio::kLeft] || audio.psg_output_enable[ch][GbaAudio::kRight];
  }
  m.psg_volume_sum = audio.master_volume_left + audio.master_volume_right;
  m.psg_volume_code = audio.psg_volume_code;
  for (int which = 0; which < 2; ++which) {
    const FifoControl& control = audio.fifo_control[which];
    const std::int32_t weight = control.full_volume ? kFifoFullWeight : kFifoHalfWeight;
    // Each side a FIFO is routed to adds it again, so one on both sides counts twice.
    m.fifo_weight[which] = weight * ((control.left != 0 ? 1 : 0) + (control.right != 0 ? 1 : 0));
  }
  return m;
}

// The PSG sum at the master and PSG volumes. Each divisor is a constant, so no divide runs; the
// quotients truncate as before.
std::int32_t scale_psg(std::int32_t psg, const MixSettings& m) {
  if (m.psg_volume_code >= kPsgVolumeOff) return 0;
  const std::int32_t level = psg * m.psg_volume_sum / kPsgMasterVolumeSum;
  switch (m.psg_volume_code) {
    case 0: return level / kPsgVolumeDivisor[0] * kPsgMixScale;
    case 1: return level / kPsgVolumeDivisor[1] * kPsgMixScale;
    default: return level / kPsgVolumeDivisor[2] * kPsgMixScale;
  }
}

}  // namespace

std::int32_t GbaAudio::mix_one_sample(std::uint32_t slot, bool include_fifo, const MixSettings& mix,
                                      ChannelTap* tap) {
  if (!master_enable) return 0;  // nothing advances while the unit is off

  const PsgTiming& timing = mix.timing;
  const int s1 = ch1.enabled ? step_sweep_square(ch1, timing) : 0;
  const int s2 = ch2.enabled ? step_square(ch2, timing) : 0;
  const int s3 = (ch3.enabled && ch3.playback_enable) ? step_wave(ch3, timing) : 0;
  const int s4 = ch4.enabled ? step_noise(ch4, timing) : 0;

  // The output is mono: a channel enabled on either side is added once.
  const std::int32_t psg = (mix.psg_heard[0] ? s1 : 0) + (mix.psg_heard[1] ? s2 : 0) +
                           (mix.psg_heard[2] ? s3 : 0) + (mix.psg_heard[3] ? s4 : 0);
  std::int32_t mixed = scale_psg(psg, mix);

  std::int32_t a = 0;
  std::int32_t b = 0;
  if (include_fifo) {
    a = fifo[0].slot_samples[slot];
    b = fifo[1].slot_samples[slot];
    mixed += kFifoMixScale * (a * mix.fifo_weight[0] + b * mix.fifo_weight[1]);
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
  if (event_mixed >= due) return;
  const MixSettings mix = mix_settings(*this);
  for (std::uint32_t slot = event_mixed; slot < due; ++slot) {
    // An armed shadow hears these samples too: skipping them would leave holes in its output
    // (clicks at every PSG write) and in the stream its verifier compares. Their capture
    // records stay zeroed, so the tap is dropped.
    ChannelTap unused;
    const std::int32_t sample =
        shadow_armed ? mix_shadowed_sample(slot, mix, unused) : mix_one_sample(slot, true, mix, nullptr);
    event_samples[slot] = static_cast<std::int16_t>(sample);
    event_mixed = slot + 1;
  }
}

// The shadow's sample: it renders from guest memory and replaces the FIFOs when it is trusted.
std::int32_t GbaAudio::mix_shadowed_sample(std::uint32_t slot, const MixSettings& mix, ChannelTap& tap) {
  float left = 0.0f;
  float right = 0.0f;
  shadow_error.clear();
  shadow.render(mem_view, fifo[0].slot_samples[slot], fifo[1].slot_samples[slot], left, right, shadow_error);
  if (!shadow_error.empty()) {
    std::fprintf(stderr, "[audio] MP2K shadow DEGRADED: %s\n", shadow_error.c_str());
  }
  ++shadow_sample_counter;
  if (++frame_sample_counter >= samples_per_frame) {
    shadow.frame_hook(mem_view, shadow_sample_counter, shadow.driver_count > 0 ? shadow.driver_ram[0] : 0);
    frame_sample_counter = 0;
  }
  const bool replacing = shadow.enabled && shadow.state_valid && shadow.trusted();
  const std::int32_t sample = mix_one_sample(slot, !replacing, mix, &tap);
  if (!replacing) return sample;
  constexpr float kShadowScale = 24000.0f;
  const auto shadow_level = static_cast<std::int32_t>((left + right) * 0.5f * kShadowScale);
  return clamp_sample(sample + shadow_level);
}

void GbaAudio::run_sample_event() {
  const std::uint32_t n = samples_per_event();
  const MixSettings mix = mix_settings(*this);
  // Slots mixed earlier by a register write's catch-up keep zeroed capture records.
  for (std::uint32_t slot = 0; slot < event_mixed && slot < n; ++slot) {
    capture[(samples_generated + slot) % kCaptureRingSize] = CapSample{};
  }
  for (std::uint32_t slot = event_mixed; slot < n; ++slot) {
    ChannelTap tap;
    const std::int32_t sample = shadow_armed ? mix_shadowed_sample(slot, mix, tap) : mix_one_sample(slot, true, mix, &tap);
    event_samples[slot] = static_cast<std::int16_t>(sample);
    capture[(samples_generated + slot) % kCaptureRingSize] =
        CapSample{static_cast<std::int16_t>(sample), tap.ch1, tap.ch2, tap.ch3, tap.ch4, tap.direct_a, tap.direct_b};
    event_mixed = slot + 1;
  }
  for (std::uint32_t i = 0; i < n; ++i) ring_push(event_samples[i]);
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
