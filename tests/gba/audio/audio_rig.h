// Drives a sound unit through whole sample events and collects what it produced: the mixed
// samples drained from the output ring and the matching capture records (per-channel levels).
#pragma once

#include <cstdint>
#include <vector>

#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_regs.h"

namespace gba::testing {

struct Rendered {
  std::vector<std::int16_t> out;
  std::vector<GbaAudio::CapSample> cap;
};

// Runs events until at least `samples` samples came out (a whole number of events); samples
// produced before the call are dropped.
inline Rendered render(GbaAudio& audio, std::size_t samples) {
  Rendered r;
  std::int16_t block[kMaxSamplesPerEvent];
  GbaAudio::CapSample records[kMaxSamplesPerEvent];
  while (audio.drain_samples(block, kMaxSamplesPerEvent) != 0) {
  }
  while (r.out.size() < samples) {
    const std::uint64_t first_sample = audio.samples_generated;
    // A full accumulator (the power-on state) runs its event without further cycles.
    audio.tick(audio.cycle_accumulator >= kSampleEventCycles ? 0 : kSampleEventCycles);
    const std::uint64_t n = audio.drain_samples(block, kMaxSamplesPerEvent);
    r.out.insert(r.out.end(), block, block + n);
    std::uint64_t first = 0;
    const std::uint64_t got = audio.query_capture(first_sample, n, records, first);
    r.cap.insert(r.cap.end(), records, records + got);
  }
  return r;
}

// Sound on, both master volumes 7, PSG at 100 %, and the given channels (bit 0 = channel 1)
// routed to the right side only, so a channel's level L mixes to L x 600.
inline void power_on(GbaAudio& audio, std::uint8_t psg_channels) {
  audio.write_io8(sound::SOUNDCNT_X_LO, 1u << sound::kMasterEnableBit);
  audio.write_io8(sound::SOUNDCNT_L_LO, 0x77);
  audio.write_io8(sound::SOUNDCNT_L_HI, psg_channels);
  audio.write_io8(sound::SOUNDCNT_H_LO, 2);
}

inline constexpr int kPsgLevelScale = 600;  // one PSG step at full volume settings

}  // namespace gba::testing
