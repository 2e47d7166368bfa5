// The sound unit's construction, power-on state and register writes.
#include "gba/audio/gba_audio.h"

#include "gba/audio/gba_audio_regs.h"

namespace gba {

namespace {

// Full scale: the master volumes run from 0 to 7.
constexpr std::uint8_t kResetMasterVolume = 7;
constexpr std::uint8_t kResetPsgVolumeCode = 1;  // 50 %
constexpr unsigned kPsgChannels = 4;

// Yields exactly 0 or 1 whatever the bit's position, so the flag fields assigned from it hold
// nothing else.
bool bit(std::uint8_t value, unsigned index) { return ((value >> index) & 1) != 0; }

// Bytes of 0x060..0x07F that hold a channel setting, one bit per offset; the rest (0x061,
// 0x066, 0x067, ...) are unused and their writes do nothing, not even a catch-up.
constexpr std::uint32_t kChannelByteMap = 0x333D333D;

// The range test comes first because it keeps the shift below 32; an offset below SOUND1CNT_L
// would wrap in the unsigned subtraction. For example, 0x065 tests bit 5 of the map, which is set,
// while 0x061 tests bit 1, which is clear.
bool is_channel_byte(std::uint32_t offset) {
  return offset >= sound::SOUND1CNT_L && offset <= sound::SOUND4CNT_H_HI &&
         ((kChannelByteMap >> (offset - sound::SOUND1CNT_L)) & 1) != 0;
}

template <class Channel>
void write_length_duty(Channel& ch, std::uint8_t value) {
  // The top bits are the duty and the rest the length. The counter holds what is left to play, so
  // a length field of 0 loads the full kSquareLengthMax.
  ch.duty = static_cast<std::uint8_t>(value >> sound::kDutyShift);
  ch.length_counter = static_cast<std::uint8_t>(kSquareLengthMax - (value & sound::kLengthMask));
}

template <class Channel>
void write_envelope(Channel& ch, std::uint8_t value) {
  // Only the three settings are stored here; the write itself restarts nothing.
  ch.env_step_time = value & sound::kEnvStepMask;
  ch.env_increase = bit(value, sound::kEnvIncreaseBit);
  ch.env_initial_volume = static_cast<std::uint8_t>(value >> sound::kEnvInitialShift);
}

template <class Channel>
void write_frequency_low(Channel& ch, std::uint8_t value) {
  // The frequency is 11 bits split over two registers, and the upper three are kept here: 0x345
  // with 0x7F written becomes 0x37F.
  ch.frequency = static_cast<std::uint16_t>((ch.frequency & 0x700) | value);
}

// Returns whether the write asks for a restart.
template <class Channel>
bool write_frequency_high(Channel& ch, std::uint8_t value) {
  // Frequency and length enable are stored before the trigger bit is reported, so a restart by the
  // caller already sees the new values.
  ch.frequency = static_cast<std::uint16_t>((ch.frequency & 0x0FF) |
                                            ((value & sound::kFreqHighMask) << 8));
  ch.length_enable = bit(value, sound::kLengthEnableBit);
  return bit(value, sound::kTriggerBit);
}

}  // namespace

PsgTiming PsgTiming::for_period(std::uint32_t period) {
  // Envelope 64 Hz, sweep 128 Hz, length 256 Hz, counted in output samples.
  constexpr unsigned kEnvelopeRateShift = 6;
  constexpr unsigned kSweepRateShift = 7;
  constexpr unsigned kLengthRateShift = 8;
  // A period of 0 gives a rate of 0 and so zero for all three intervals, instead of a division by
  // zero. A period of 512 gives 32,768 samples a second: 512 samples per envelope step, 256 per
  // sweep step and 128 per length step.
  const std::uint32_t rate = period == 0 ? 0 : kCpuClockHz / period;
  return PsgTiming{period, rate >> kEnvelopeRateShift, rate >> kLengthRateShift,
                   rate >> kSweepRateShift};
}

// The capture buffer gets its size here only; reset() neither resizes nor clears it.
GbaAudio::GbaAudio() : ring(kAudioRingSize, 0), capture(kCaptureRingSize) { reset(); }

void GbaAudio::reset() {
  static_cast<SweepSquareChannel&>(ch1) = square_reset_state();
  static_cast<SquareChannel&>(ch2) = square_reset_state();
  ch3 = wave_reset_state();
  ch4 = noise_reset_state();

  master_enable = 0;
  master_volume_left = kResetMasterVolume;
  master_volume_right = kResetMasterVolume;
  psg_output_enable = {};
  psg_volume_code = kResetPsgVolumeCode;

  for (DirectFifo& f : fifo) fifo_reset(f);
  fifo_control = {};

  soundbias = sound::kSoundbiasReset;
  cycles_per_sample = kBaseSamplePeriod;
  // A full accumulator: the first tick runs a sample event at once.
  cycle_accumulator = kSampleEventCycles;

  // Both positions return to zero along with the contents, so the ring starts out empty and
  // silent.
  ring.assign(kAudioRingSize, 0);
  ring_write = 0;
  ring_read = 0;
  samples_generated = 0;
  event_samples = {};
  event_mixed = 0;
  fifo_trace_write = 0;
  fifo_trace_count = 0;
}

// Each step of the resolution field halves the sample period: 0 gives 512 cycles, or 2 samples per
// 1,024-cycle event, and 3 gives 64 cycles, or 16 samples. There is no catch-up in here; write_io8
// does it before a register write gets this far.
void GbaAudio::update_soundbias(std::uint16_t value) {
  soundbias = value;
  cycles_per_sample = kBaseSamplePeriod >> (value >> sound::kSoundbiasResolutionShift);
}

void GbaAudio::ch1_trigger() { trigger_sweep_square(ch1); }
void GbaAudio::ch2_trigger() { trigger_square(ch2); }
void GbaAudio::ch3_trigger() { trigger_wave(ch3); }
void GbaAudio::ch4_trigger() { trigger_noise(ch4); }

void GbaAudio::write_io8(std::uint32_t offset, std::uint8_t value) {
  using namespace sound;
  if (offset == SOUNDCNT_H_LO || offset == SOUNDCNT_H_HI) {
    // No catch-up: the samples of this event that are due but unmixed hear the new setting.
    write_mixer_register(offset, value);
    return;
  }
  // FIFO bytes are not in this list, so byte and halfword writes to them are dropped; only
  // write_io32 queues sound data.
  const bool handled = is_channel_byte(offset) || offset == SOUNDCNT_L_LO || offset == SOUNDCNT_L_HI ||
                       offset == SOUNDCNT_X_LO || offset == SOUNDBIAS_LO ||
                       offset == SOUNDBIAS_HI ||
                       (offset >= WAVE_RAM_FIRST && offset <= WAVE_RAM_LAST);
  if (!handled) return;
  // Samples already due are mixed with the old settings before anything changes, so the write is
  // heard from the current time onwards and not earlier.
  sample_until_current_time();
  // The order of the tests matters: once channel offsets are taken out, whatever lies at or above
  // the wave RAM start is wave RAM, and what remains between the two is a mixer register.
  if (offset <= SOUND4CNT_H_HI) {
    write_channel_register(offset, value);
  } else if (offset >= WAVE_RAM_FIRST) {
    // Writes land in the bank that is not playing.
    const std::size_t bank_base = ch3.bank_select ? 0 : kWaveBankSize;
    ch3.wave_ram[bank_base + (offset - WAVE_RAM_FIRST)] = value;
  } else {
    write_mixer_register(offset, value);
  }
}

void GbaAudio::write_channel_register(std::uint32_t offset, std::uint8_t value) {
  using namespace sound;
  switch (offset) {
    case SOUND1CNT_L:
      ch1.sweep_shift = value & kSweepShiftMask;
      ch1.sweep_decrease = bit(value, kSweepDecreaseBit);
      ch1.sweep_time = (value >> kSweepTimeShift) & kSweepTimeMask;
      break;
    case SOUND1CNT_H_LO: write_length_duty(ch1, value); break;
    case SOUND1CNT_H_HI: write_envelope(ch1, value); break;
    case SOUND1CNT_X_LO: write_frequency_low(ch1, value); break;
    case SOUND1CNT_X_HI:
      if (write_frequency_high(ch1, value)) ch1_trigger();
      break;
    case SOUND2CNT_L_LO: write_length_duty(ch2, value); break;
    case SOUND2CNT_L_HI: write_envelope(ch2, value); break;
    case SOUND2CNT_H_LO: write_frequency_low(ch2, value); break;
    case SOUND2CNT_H_HI:
      if (write_frequency_high(ch2, value)) ch2_trigger();
      break;
    case SOUND3CNT_L:
      ch3.two_bank = bit(value, kWaveTwoBankBit);
      ch3.bank_select = bit(value, kWaveBankSelectBit);
      ch3.playback_enable = bit(value, kWavePlaybackBit);
      // Clearing the playback bit silences the channel at once. Setting it again does not set
      // `enabled`; that is left to a trigger.
      if (!ch3.playback_enable) ch3.enabled = 0;
      break;
    case SOUND3CNT_H_LO:
      // The whole byte is the length here, with no duty bits to mask off, and the counter is 16
      // bits wide, unlike those of the square and noise channels.
      ch3.length_counter = static_cast<std::uint16_t>(kWaveLengthMax - value);
      break;
    case SOUND3CNT_H_HI:
      ch3.volume_code = (value >> kWaveVolumeShift) & kWaveVolumeMask;
      ch3.force_75 = bit(value, kWaveForce75Bit);
      break;
    case SOUND3CNT_X_LO: write_frequency_low(ch3, value); break;
    case SOUND3CNT_X_HI:
      if (write_frequency_high(ch3, value)) ch3_trigger();
      break;
    case SOUND4CNT_L_LO:
      ch4.length_counter = static_cast<std::uint8_t>(kSquareLengthMax - (value & kLengthMask));
      break;
    case SOUND4CNT_L_HI: write_envelope(ch4, value); break;
    case SOUND4CNT_H_LO:
      ch4.divisor_code = value & kNoiseDivisorMask;
      ch4.seven_bit = bit(value, kNoiseSevenBitBit);
      ch4.clock_shift = static_cast<std::uint8_t>(value >> kNoiseClockShiftShift);
      break;
    case SOUND4CNT_H_HI:
      ch4.length_enable = bit(value, kLengthEnableBit);
      if (bit(value, kTriggerBit)) ch4_trigger();
      break;
    default: break;  // unused bytes of the channel block
  }
}

// Reached by two routes: SOUNDCNT_H bytes arrive without a catch-up, all others after one.
void GbaAudio::write_mixer_register(std::uint32_t offset, std::uint8_t value) {
  using namespace sound;
  switch (offset) {
    case SOUNDCNT_L_LO:
      master_volume_right = value & kMasterVolumeMask;
      master_volume_left = (value >> kMasterLeftShift) & kMasterVolumeMask;
      break;
    case SOUNDCNT_L_HI:
      for (unsigned ch = 0; ch < kPsgChannels; ++ch) {
        psg_output_enable[ch][kRight] = bit(value, ch);
        psg_output_enable[ch][kLeft] = bit(value, ch + kLeftEnablesShift);
      }
      break;
    case SOUNDCNT_H_LO:
      psg_volume_code = value & kPsgVolumeMask;
      fifo_control[0].full_volume = bit(value, kFifoAFullVolumeBit);
      fifo_control[1].full_volume = bit(value, kFifoBFullVolumeBit);
      break;
    case SOUNDCNT_H_HI:
      for (unsigned which = 0; which < 2; ++which) {
        // FIFO B's four bits are moved down to where FIFO A's sit, so one set of bit positions
        // decodes both. For A the upper bits stay in place but are not read.
        const auto nibble = static_cast<std::uint8_t>(value >> (which * kFifoBHighShift));
        FifoControl& control = fifo_control[which];
        control.right = bit(nibble, kFifoRightBit);
        control.left = bit(nibble, kFifoLeftBit);
        control.timer_select = bit(nibble, kFifoTimerBit);
        // The reset bit is an action and is not stored. It calls fifo_clear_queue, not the
        // fifo_reset used at power-on.
        if (bit(nibble, kFifoResetBit)) fifo_clear_queue(fifo[which]);
      }
      break;
    case SOUNDCNT_X_LO:
      master_enable = bit(value, kMasterEnableBit);
      if (!master_enable) {
        // Powering the unit off stops every channel; powering it on again restarts none.
        ch1.enabled = ch2.enabled = ch3.enabled = ch4.enabled = 0;
      }
      break;
    case SOUNDBIAS_LO:
      // SOUNDBIAS is rebuilt from the stored half and the new byte, and the sample period is
      // derived again after either byte.
      update_soundbias(static_cast<std::uint16_t>((soundbias & 0xFF00) | value));
      break;
    case SOUNDBIAS_HI:
      update_soundbias(static_cast<std::uint16_t>((soundbias & 0x00FF) | (value << 8)));
      break;
    default: break;
  }
}

void GbaAudio::write_io16(std::uint32_t offset, std::uint16_t value) {
  // Low byte first: the trigger bit sits in the high byte of a frequency register, so the restart
  // finds the complete new frequency.
  write_io8(offset, static_cast<std::uint8_t>(value));
  write_io8(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void GbaAudio::write_io32(std::uint32_t offset, std::uint32_t value) {
  // Only a word written at the FIFO's exact offset is pushed, as one unit and without going
  // through write_io8.
  if (offset == sound::FIFO_A) {
    fifo_push_word(fifo[0], value);
    return;
  }
  if (offset == sound::FIFO_B) {
    fifo_push_word(fifo[1], value);
    return;
  }
  // Bytes go out in ascending order, which keeps the same low-before-trigger order as write_io16.
  for (std::uint32_t i = 0; i < 4; ++i) {
    write_io8(offset + i, static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

}  // namespace gba
