// Channel 3: 4-bit samples from the 32-byte wave RAM, one or both 16-byte banks in a loop.
#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_psg.h"

namespace gba {

namespace {

struct WaveVolume {
  int multiplier;
  int divisor;
};

// By SOUND3CNT_H volume code: mute, 100 %, 50 %, 25 %; the force bit overrides with 75 %.
constexpr WaveVolume kWaveVolumes[4] = {{0, 1}, {1, 1}, {1, 2}, {1, 4}};
constexpr WaveVolume kWaveForced75 = {3, 4};
constexpr std::uint8_t kNibbleMax = 15;
constexpr std::uint8_t kNibbleMask = 0x0F;

}  // namespace

WaveChannel wave_reset_state() {
  WaveChannel ch;
  ch.length_counter = kWaveLengthMax;
  return ch;
}

void trigger_wave(WaveChannel& ch) {
  if (!ch.playback_enable) {
    ch.enabled = 0;
    return;
  }
  ch.enabled = 1;
  if (ch.length_counter == 0) ch.length_counter = kWaveLengthMax;
  ch.sample_pos = 0;
  ch.phase_accum = 0;
  ch.length_timer = 0;
}

int step_wave(WaveChannel& ch, const PsgTiming& timing) {
  const std::uint32_t step = (kFrequencyBase - ch.frequency) * kWaveCyclesPerStep;
  const std::uint32_t loop = ch.two_bank ? 2u * kWaveBankSamples : kWaveBankSamples;
  ch.phase_accum += timing.period;
  while (ch.phase_accum >= step) {
    ch.phase_accum -= step;
    ch.sample_pos = static_cast<std::uint8_t>((ch.sample_pos + 1) % loop);
  }
  if (!psg::clock_length(ch, timing)) return 0;

  // Playback starts in the selected bank; in two-bank mode it runs on into the other one.
  const std::uint32_t index = ch.bank_select * kWaveBankSamples + ch.sample_pos;
  const std::uint8_t byte = ch.wave_ram[(index >> 1) % kWaveRamSize];
  const std::uint8_t nibble = (index & 1) ? (byte & kNibbleMask) : (byte >> 4);
  const WaveVolume vol = ch.force_75 ? kWaveForced75 : kWaveVolumes[ch.volume_code & 3];
  return (2 * nibble - kNibbleMax) * vol.multiplier / vol.divisor;
}

}  // namespace gba
