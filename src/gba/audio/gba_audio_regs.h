// Register map of the sound unit: byte offsets from the I/O base 0x04000000 of every sound
// register byte the unit acts on, and the bit fields inside them. Names follow the datasheet;
// _LO/_HI name the low and high byte of a 16-bit register.
#pragma once

#include <cstdint>

namespace gba::sound {

// Channel 1: square with sweep.
inline constexpr std::uint32_t SOUND1CNT_L = 0x060;
inline constexpr std::uint32_t SOUND1CNT_H_LO = 0x062;
inline constexpr std::uint32_t SOUND1CNT_H_HI = 0x063;
inline constexpr std::uint32_t SOUND1CNT_X_LO = 0x064;
inline constexpr std::uint32_t SOUND1CNT_X_HI = 0x065;
// Channel 2: square.
inline constexpr std::uint32_t SOUND2CNT_L_LO = 0x068;
inline constexpr std::uint32_t SOUND2CNT_L_HI = 0x069;
inline constexpr std::uint32_t SOUND2CNT_H_LO = 0x06C;
inline constexpr std::uint32_t SOUND2CNT_H_HI = 0x06D;
// Channel 3: wave.
inline constexpr std::uint32_t SOUND3CNT_L = 0x070;
inline constexpr std::uint32_t SOUND3CNT_H_LO = 0x072;
inline constexpr std::uint32_t SOUND3CNT_H_HI = 0x073;
inline constexpr std::uint32_t SOUND3CNT_X_LO = 0x074;
inline constexpr std::uint32_t SOUND3CNT_X_HI = 0x075;
// Channel 4: noise.
inline constexpr std::uint32_t SOUND4CNT_L_LO = 0x078;
inline constexpr std::uint32_t SOUND4CNT_L_HI = 0x079;
inline constexpr std::uint32_t SOUND4CNT_H_LO = 0x07C;
inline constexpr std::uint32_t SOUND4CNT_H_HI = 0x07D;
// Mixer.
inline constexpr std::uint32_t SOUNDCNT_L_LO = 0x080;
inline constexpr std::uint32_t SOUNDCNT_L_HI = 0x081;
inline constexpr std::uint32_t SOUNDCNT_H_LO = 0x082;
inline constexpr std::uint32_t SOUNDCNT_H_HI = 0x083;
inline constexpr std::uint32_t SOUNDCNT_X_LO = 0x084;
inline constexpr std::uint32_t SOUNDBIAS_LO = 0x088;
inline constexpr std::uint32_t SOUNDBIAS_HI = 0x089;
inline constexpr std::uint32_t WAVE_RAM_FIRST = 0x090;
inline constexpr std::uint32_t WAVE_RAM_LAST = 0x09F;
inline constexpr std::uint32_t FIFO_A = 0x0A0;
inline constexpr std::uint32_t FIFO_B = 0x0A4;

// SOUNDxCNT duty/length byte (0x062, 0x068) and length byte of channel 4 (0x078).
inline constexpr unsigned kDutyShift = 6;
inline constexpr std::uint8_t kLengthMask = 0x3F;
// Envelope byte (0x063, 0x069, 0x079).
inline constexpr std::uint8_t kEnvStepMask = 0x07;
inline constexpr unsigned kEnvIncreaseBit = 3;
inline constexpr unsigned kEnvInitialShift = 4;
// Frequency/control high byte (0x065, 0x06D, 0x075) and 0x07D.
inline constexpr std::uint8_t kFreqHighMask = 0x07;
inline constexpr unsigned kLengthEnableBit = 6;
inline constexpr unsigned kTriggerBit = 7;
// SOUND1CNT_L.
inline constexpr std::uint8_t kSweepShiftMask = 0x07;
inline constexpr unsigned kSweepDecreaseBit = 3;
inline constexpr unsigned kSweepTimeShift = 4;
inline constexpr std::uint8_t kSweepTimeMask = 0x07;
// SOUND3CNT_L and SOUND3CNT_H high byte.
inline constexpr unsigned kWaveTwoBankBit = 5;
inline constexpr unsigned kWaveBankSelectBit = 6;
inline constexpr unsigned kWavePlaybackBit = 7;
inline constexpr unsigned kWaveVolumeShift = 5;
inline constexpr std::uint8_t kWaveVolumeMask = 0x03;
inline constexpr unsigned kWaveForce75Bit = 7;
// SOUND4CNT_H low byte.
inline constexpr std::uint8_t kNoiseDivisorMask = 0x07;
inline constexpr unsigned kNoiseSevenBitBit = 3;
inline constexpr unsigned kNoiseClockShiftShift = 4;
// SOUNDCNT_L.
inline constexpr std::uint8_t kMasterVolumeMask = 0x07;
inline constexpr unsigned kMasterLeftShift = 4;
inline constexpr unsigned kLeftEnablesShift = 4;  // high byte: bits 0-3 right, 4-7 left
// SOUNDCNT_H.
inline constexpr std::uint8_t kPsgVolumeMask = 0x03;
inline constexpr unsigned kFifoAFullVolumeBit = 2;
inline constexpr unsigned kFifoBFullVolumeBit = 3;
inline constexpr unsigned kFifoBHighShift = 4;  // high byte: FIFO A in bits 0-3, B in 4-7
inline constexpr unsigned kFifoRightBit = 0;    // within a FIFO's nibble of the high byte
inline constexpr unsigned kFifoLeftBit = 1;
inline constexpr unsigned kFifoTimerBit = 2;
inline constexpr unsigned kFifoResetBit = 3;
// SOUNDCNT_X.
inline constexpr unsigned kMasterEnableBit = 7;
// SOUNDBIAS: bits 14-15 select the sample period.
inline constexpr unsigned kSoundbiasResolutionShift = 14;
inline constexpr std::uint16_t kSoundbiasReset = 0x0200;

}  // namespace gba::sound
