// The four tone and noise generators (PSG channels) of the sound unit: their state records, the
// duty and noise tables, and the once-per-output-sample step of each kind. Time inside a channel
// is kept in CPU cycles for the waveform and in output samples for envelope, length and sweep.
#pragma once

#include <array>
#include <cstdint>

namespace gba {

inline constexpr std::uint32_t kCpuClockHz = 16'777'216;
inline constexpr std::uint16_t kPsgMaxFrequency = 0x7FF;  // 11-bit frequency registers
inline constexpr std::uint8_t kPsgMaxVolume = 15;
inline constexpr std::uint8_t kSquareLengthMax = 64;
inline constexpr std::uint16_t kWaveLengthMax = 256;
inline constexpr std::uint32_t kSquareCyclesPerStep = 16;  // (2048 - f) x 16 cycles a duty step
inline constexpr std::uint32_t kWaveCyclesPerStep = 8;     // (2048 - f) x 8 cycles a sample
inline constexpr std::uint32_t kFrequencyBase = 2048;
inline constexpr std::uint32_t kNoiseCycleScale = 4;
inline constexpr std::uint16_t kNoiseSeed = 0x7FFF;  // 15-bit register, all ones
inline constexpr unsigned kNoiseTopBit = 14;
inline constexpr unsigned kNoiseSevenBitTop = 6;
inline constexpr std::size_t kWaveRamSize = 32;  // two banks of 16 bytes, 32 nibbles each
inline constexpr std::size_t kWaveBankSize = 16;
inline constexpr std::uint8_t kWaveBankSamples = 32;
inline constexpr std::uint8_t kDutyPositions = 8;

// One row per duty setting, positions 0..7; 1 = high.
inline constexpr std::uint8_t kDutyPatterns[4][kDutyPositions] = {
    {0, 0, 0, 0, 0, 0, 0, 1},  // 12.5 %
    {1, 0, 0, 0, 0, 0, 0, 1},  // 25 %
    {1, 0, 0, 0, 0, 1, 1, 1},  // 50 %
    {0, 1, 1, 1, 1, 1, 1, 0},  // 75 %
};

// Noise clock divisor by the 3-bit divisor code (code 0 counts as half of 16).
inline constexpr std::uint32_t kNoiseDiv[8] = {8, 16, 32, 48, 64, 80, 96, 112};

struct SquareChannel {
  std::uint8_t enabled = 0;
  std::uint8_t duty = 0;
  std::uint8_t length_counter = 0;
  std::uint8_t length_enable = 0;
  std::uint8_t env_initial_volume = 0;
  std::uint8_t env_increase = 0;
  std::uint8_t env_step_time = 0;
  std::uint8_t volume = 0;
  std::uint16_t frequency = 0;
  std::uint32_t phase_accum = 0;  // cycles
  std::uint8_t duty_pos = 0;
  std::uint32_t env_timer = 0;     // samples
  std::uint32_t length_timer = 0;  // samples
};

struct SweepSquareChannel : SquareChannel {
  std::uint8_t sweep_shift = 0;
  std::uint8_t sweep_decrease = 0;
  std::uint8_t sweep_time = 0;
  std::uint32_t sweep_timer = 0;  // samples
};

struct WaveChannel {
  std::uint8_t enabled = 0;
  std::uint8_t playback_enable = 0;
  std::uint8_t two_bank = 0;
  std::uint8_t bank_select = 0;
  std::uint16_t length_counter = 0;
  std::uint8_t length_enable = 0;
  std::uint8_t volume_code = 0;
  std::uint8_t force_75 = 0;
  std::uint16_t frequency = 0;
  std::uint32_t phase_accum = 0;  // cycles
  std::uint8_t sample_pos = 0;    // 0..63
  std::uint32_t length_timer = 0;  // samples
  std::array<std::uint8_t, kWaveRamSize> wave_ram{};  // high nibble plays first
};

struct NoiseChannel {
  std::uint8_t enabled = 0;
  std::uint8_t length_counter = 0;
  std::uint8_t length_enable = 0;
  std::uint8_t env_initial_volume = 0;
  std::uint8_t env_increase = 0;
  std::uint8_t env_step_time = 0;
  std::uint8_t volume = 0;
  std::uint8_t divisor_code = 0;
  std::uint8_t seven_bit = 0;
  std::uint8_t clock_shift = 0;
  std::uint16_t shift_register = 0;
  std::uint32_t phase_accum = 0;  // cycles
  std::uint32_t env_timer = 0;     // samples
  std::uint32_t length_timer = 0;  // samples
};

// Sample-counted thresholds derived from the sample period P: R = 16,777,216 / P samples a
// second; the envelope ticks at 64 Hz, length at 256 Hz and sweep at 128 Hz.
struct PsgTiming {
  std::uint32_t period = 0;         // cycles per output sample
  std::uint32_t envelope_unit = 0;  // R >> 6, times the step time
  std::uint32_t length_unit = 0;    // R >> 8
  std::uint32_t sweep_unit = 0;     // R >> 7, times the sweep time

  static PsgTiming for_period(std::uint32_t period);
};

// Power-on values of each record.
SweepSquareChannel square_reset_state();
WaveChannel wave_reset_state();
NoiseChannel noise_reset_state();

// Restart a channel as bit 7 of its control register does.
void trigger_square(SquareChannel& ch);
void trigger_sweep_square(SweepSquareChannel& ch);
void trigger_wave(WaveChannel& ch);
void trigger_noise(NoiseChannel& ch);

// One output sample of an enabled channel; returns its level (-15..15), 0 when the step
// disabled the channel.
int step_square(SquareChannel& ch, const PsgTiming& timing);
int step_sweep_square(SweepSquareChannel& ch, const PsgTiming& timing);
int step_wave(WaveChannel& ch, const PsgTiming& timing);
int step_noise(NoiseChannel& ch, const PsgTiming& timing);

}  // namespace gba
