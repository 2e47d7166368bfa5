// Channels 1 and 2: square waves with envelope and length, channel 1 also with frequency sweep.
#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_psg.h"

namespace gba {

SweepSquareChannel square_reset_state() {
  constexpr std::uint8_t kResetDuty = 2;
  SweepSquareChannel ch;
  ch.duty = kResetDuty;
  ch.length_counter = kSquareLengthMax;
  return ch;
}

void trigger_square(SquareChannel& ch) {
  ch.enabled = 1;
  if (ch.length_counter == 0) ch.length_counter = kSquareLengthMax;
  ch.volume = ch.env_initial_volume;
  ch.phase_accum = 0;
  ch.env_timer = 0;
  ch.length_timer = 0;
  ch.duty_pos = 0;
  // A channel whose envelope starts at 0 and can only fall has its DAC off: it stays silent.
  if (ch.env_initial_volume == 0 && ch.env_increase == 0) ch.enabled = 0;
}

void trigger_sweep_square(SweepSquareChannel& ch) {
  ch.sweep_timer = 0;
  trigger_square(ch);
}

namespace {

void advance_duty(SquareChannel& ch, std::uint32_t period) {
  const std::uint32_t step = (kFrequencyBase - ch.frequency) * kSquareCyclesPerStep;
  ch.phase_accum += period;
  while (ch.phase_accum >= step) {
    ch.phase_accum -= step;
    ch.duty_pos = static_cast<std::uint8_t>((ch.duty_pos + 1) % kDutyPositions);
  }
}

int square_level(const SquareChannel& ch) {
  return kDutyPatterns[ch.duty][ch.duty_pos] ? ch.volume : -static_cast<int>(ch.volume);
}

// Returns false when the sweep overflowed and switched the channel off.
bool clock_sweep(SweepSquareChannel& ch, const PsgTiming& timing) {
  if (ch.sweep_time == 0) return true;
  if (!psg::count_up(ch.sweep_timer, timing.sweep_unit * ch.sweep_time)) return true;
  const std::uint32_t delta = ch.frequency >> ch.sweep_shift;
  if (ch.sweep_decrease) {
    if (ch.frequency >= delta) ch.frequency = static_cast<std::uint16_t>(ch.frequency - delta);
    return true;
  }
  if (ch.frequency + delta > kPsgMaxFrequency) {
    ch.enabled = 0;
    return false;
  }
  ch.frequency = static_cast<std::uint16_t>(ch.frequency + delta);
  return true;
}

}  // namespace

int step_square(SquareChannel& ch, const PsgTiming& timing) {
  advance_duty(ch, timing.period);
  psg::clock_envelope(ch, timing);
  if (!psg::clock_length(ch, timing)) return 0;
  return square_level(ch);
}

int step_sweep_square(SweepSquareChannel& ch, const PsgTiming& timing) {
  advance_duty(ch, timing.period);
  psg::clock_envelope(ch, timing);
  // The length counter running out still lets the sweep unit act in the same sample.
  const bool alive = psg::clock_length(ch, timing);
  const bool swept = clock_sweep(ch, timing);
  if (!alive || !swept) return 0;
  return square_level(ch);
}

}  // namespace gba
