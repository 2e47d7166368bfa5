// Envelope and length units shared by the PSG channel kinds. Both count output samples against
// a threshold derived from the sample rate; internal to the sound unit's sources.
#pragma once

#include <cstdint>

#include "gba/audio/gba_audio_channels.h"

namespace gba::psg {

// Counts one sample; true (and the timer back at 0) when the threshold is reached.
inline bool count_up(std::uint32_t& timer, std::uint32_t threshold) {
  const std::uint32_t next = timer + 1;
  if (next < threshold) {
    timer = next;
    return false;
  }
  timer = 0;
  return true;
}

// The volume moves one step per period; the channel stays enabled at volume 0.
template <class Channel>
void clock_envelope(Channel& ch, const PsgTiming& timing) {
  if (ch.env_step_time == 0) return;
  if (!count_up(ch.env_timer, timing.envelope_unit * ch.env_step_time)) return;
  if (ch.env_increase) {
    if (ch.volume < kPsgMaxVolume) ++ch.volume;
  } else if (ch.volume != 0) {
    --ch.volume;
  }
}

// Returns false when the counter ran out in this sample and switched the channel off.
template <class Channel>
bool clock_length(Channel& ch, const PsgTiming& timing) {
  if (!ch.length_enable) return true;
  if (!count_up(ch.length_timer, timing.length_unit)) return true;
  if (ch.length_counter != 0) {
    --ch.length_counter;
    if (ch.length_counter == 0) {
      ch.enabled = 0;
      return false;
    }
  }
  return true;
}

}  // namespace gba::psg
