// Channel 4: noise from a 15-bit linear-feedback shift register, optionally cut to 7 bits.
#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_psg.h"

namespace gba {

namespace {

// Bits 0 and 1 are XORed and the result enters at bit 14: 0x7FFF feeds back 0 and becomes 0x3FFF.
// A register of 0 would stay 0, hence the non-zero seed.
std::uint16_t clock_lfsr(std::uint16_t reg, bool seven_bit) {
  const std::uint16_t feedback = (reg ^ (reg >> 1)) & 1;
  std::uint16_t next = static_cast<std::uint16_t>((reg >> 1) | (feedback << kNoiseTopBit));
  // The feedback also overwrites bit 6, so here 0x7FFF becomes 0x3FBF.
  if (seven_bit) {
    next = static_cast<std::uint16_t>((next & ~(1u << kNoiseSevenBitTop)) |
                                      (feedback << kNoiseSevenBitTop));
  }
  return next;
}

}  // namespace

NoiseChannel noise_reset_state() {
  NoiseChannel ch;
  ch.length_counter = kSquareLengthMax;
  ch.shift_register = kNoiseSeed;
  return ch;
}

void trigger_noise(NoiseChannel& ch) {
  ch.enabled = 1;
  // A count still running is kept; only an expired one restarts at 64.
  if (ch.length_counter == 0) ch.length_counter = kSquareLengthMax;
  ch.volume = ch.env_initial_volume;
  ch.phase_accum = 0;
  ch.env_timer = 0;
  ch.length_timer = 0;
  ch.shift_register = kNoiseSeed;
  if (ch.env_initial_volume == 0 && ch.env_increase == 0) ch.enabled = 0;
}

int step_noise(NoiseChannel& ch, const PsgTiming& timing) {
  // Code 0 with shift 0 gives 8 x 4 = 32 cycles, so a 512-cycle sample clocks the register 16
  // times; any remainder carries over.
  const std::uint32_t divider = (kNoiseDiv[ch.divisor_code & 7] << ch.clock_shift) * kNoiseCycleScale;
  ch.phase_accum += timing.period;
  while (ch.phase_accum >= divider) {
    ch.phase_accum -= divider;
    ch.shift_register = clock_lfsr(ch.shift_register, ch.seven_bit != 0);
  }
  psg::clock_envelope(ch, timing);
  if (!psg::clock_length(ch, timing)) return 0;
  return (ch.shift_register & 1) ? -static_cast<int>(ch.volume) : ch.volume;
}

}  // namespace gba
