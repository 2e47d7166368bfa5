// The AUD0 save-state payload: channels 1 and 2, mixer, FIFOs, sample clock and output ring,
// followed by a trailer with channels 3 and 4 and the wave RAM. States written before the
// trailer existed end after the ring state; they load with channels 3 and 4 at power-on.
#include <algorithm>

#include "debug/snapshot/snapshot_io.h"
#include "gba/audio/gba_audio.h"
#include "gba/audio/gba_audio_records.h"
#include "gba/audio/gba_audio_regs.h"

namespace gba {

using gbavantro::debug::SnapshotReader;
using gbavantro::debug::SnapshotWriter;
using namespace audio_state;

namespace {

// Reduces a stored byte to exactly 0 or 1, so 0x40 loads as 1. This is more than tidiness:
// step_wave multiplies bank_select by the bank length to form an index.
std::uint8_t flag(std::uint8_t value) { return value != 0 ? 1 : 0; }

constexpr std::uint8_t kMaxDuty = 3;
constexpr std::uint8_t kMaxSweepField = 7;
constexpr std::uint8_t kMaxEnvStep = 7;
constexpr std::uint8_t kMaxWaveSamplePos = 63;
constexpr std::uint8_t kMaxClockShift = 15;
constexpr std::uint16_t kNoiseRegisterMask = 0x7FFF;
constexpr std::size_t kRoutingBytes = 4;  // left and right enables of channels 3 and 4

// These checks tie the section sizes the loader relies on to the record sizes. They compare totals
// only, so two swapped fields of equal size would still compile.
static_assert(kAud0TrailerSize == kWaveImageSize + kNoiseImageSize + kRoutingBytes);
// In order, the plain numbers are 8 for master enable, two volumes, four routing flags and the PSG
// volume code; 8 for two FIFO controls of four flags; 2 for SOUNDBIAS; three 4s for sample period,
// cycle accumulator and ring length; three 8s for the ring positions and the sample count; and 4
// for event_mixed.
static_assert(kAud0CoreSize == kSweepChannelImageSize + kSquareChannelImageSize + 8 +
                                   2 * kFifoImageSize + 8 + 2 + 4 + 4 + 4 +
                                   2 * kAudioRingSize + 8 + 8 + 8 + 2 * kMaxSamplesPerEvent + 4);

// A record image is read whole or not at all: one that does not fit stays zero and fails the load.
template <class Record, class Getter>
void get_record(SnapshotReader& r, std::size_t size, Record& record, Getter getter) {
  if (r.remaining() < size) {
    record = Record{};
    r.invalidate();
    return;
  }
  getter(r, record);
}

}  // namespace

namespace {

// Everything AUD0 carries, read into scratch so a refused payload leaves the unit untouched.
struct AudioImage {
  SweepSquareChannel ch1;
  SquareChannel ch2;
  std::uint8_t master_enable = 0;
  std::uint8_t master_volume_left = 0;
  std::uint8_t master_volume_right = 0;
  // Indexed by channel, then side. deserialize copies whole rows into psg_output_enable while
  // serialize writes kLeft first, so the round trip relies on kLeft being index 0.
  std::array<std::array<std::uint8_t, 2>, 2> enables12{};
  std::uint8_t psg_volume_code = 0;
  std::array<DirectFifo, 2> fifo{};
  std::array<FifoControl, 2> control{};
  std::uint16_t soundbias = 0;
  std::uint32_t cycle_accumulator = 0;
  std::vector<std::int16_t> ring;
  std::uint64_t ring_write = 0;
  std::uint64_t ring_read = 0;
  std::uint64_t samples_generated = 0;
  std::array<std::int16_t, kMaxSamplesPerEvent> event_samples{};
  std::uint32_t event_mixed = 0;
  // Set as soon as bytes follow the ring state, before the trailer's size is checked, so it means
  // something only while the reader is still ok.
  bool has_trailer = false;
  WaveChannel ch3;
  NoiseChannel ch4;
  std::array<std::array<std::uint8_t, 2>, 2> enables34{};
};

// Values a payload cannot hold when this program wrote it are pulled into range, so nothing
// indexes out of bounds and no generator loop runs away on a damaged or hand-made state.
template <class Channel>
void clamp_envelope_and_length(Channel& ch, const PsgTiming& t, std::uint8_t max_length) {
  ch.length_counter = std::min(ch.length_counter, max_length);
  ch.length_enable = flag(ch.length_enable);
  ch.env_initial_volume = std::min(ch.env_initial_volume, kPsgMaxVolume);
  ch.env_increase = flag(ch.env_increase);
  ch.env_step_time = std::min(ch.env_step_time, kMaxEnvStep);
  ch.volume = std::min(ch.volume, kPsgMaxVolume);
  // The ceiling uses the longest step time, 7 units, and not the channel's own env_step_time, so a
  // timer that had run past a shorter setting can survive the load.
  ch.env_timer = std::min(ch.env_timer, t.envelope_unit * kMaxEnvStep);
  ch.length_timer = std::min(ch.length_timer, t.length_unit);
}

// The largest result is limit - 1: below(10, 4) gives 3 and below(2, 4) gives 2. The limit must
// not be 0, since 0 - 1 wraps and nothing would be clamped.
std::uint32_t below(std::uint32_t value, std::uint32_t limit) {
  return std::min(value, limit - 1);
}

void clamp_square(SquareChannel& ch, const PsgTiming& t) {
  ch.enabled = flag(ch.enabled);
  ch.duty = std::min(ch.duty, kMaxDuty);
  clamp_envelope_and_length(ch, t, kSquareLengthMax);
  // Frequency has to be clamped before the phase, because the phase limit on the next line is
  // derived from it.
  ch.frequency = std::min(ch.frequency, kPsgMaxFrequency);
  // Restores the condition advance_duty leaves behind, an accumulator smaller than one step. A
  // huge stored value would otherwise be worked off one step at a time in its loop.
  ch.phase_accum = below(ch.phase_accum, (kFrequencyBase - ch.frequency) * kSquareCyclesPerStep);
  ch.duty_pos = std::min<std::uint8_t>(ch.duty_pos, kDutyPositions - 1);
}

void clamp_sweep_square(SweepSquareChannel& ch, const PsgTiming& t) {
  clamp_square(ch, t);
  ch.sweep_shift = std::min(ch.sweep_shift, kMaxSweepField);
  ch.sweep_decrease = flag(ch.sweep_decrease);
  ch.sweep_time = std::min(ch.sweep_time, kMaxSweepField);
  ch.sweep_timer = std::min(ch.sweep_timer, t.sweep_unit * kMaxSweepField);
}

void clamp_wave(WaveChannel& ch, const PsgTiming& t) {
  ch.enabled = flag(ch.enabled);
  ch.playback_enable = flag(ch.playback_enable);
  ch.two_bank = flag(ch.two_bank);
  ch.bank_select = flag(ch.bank_select);
  ch.length_counter = std::min(ch.length_counter, kWaveLengthMax);
  ch.length_enable = flag(ch.length_enable);
  ch.volume_code = std::min<std::uint8_t>(ch.volume_code, sound::kWaveVolumeMask);
  ch.force_75 = flag(ch.force_75);
  ch.frequency = std::min(ch.frequency, kPsgMaxFrequency);
  ch.phase_accum = below(ch.phase_accum, (kFrequencyBase - ch.frequency) * kWaveCyclesPerStep);
  ch.sample_pos = std::min(ch.sample_pos, kMaxWaveSamplePos);
  ch.length_timer = std::min(ch.length_timer, t.length_unit);
}

void clamp_noise(NoiseChannel& ch, const PsgTiming& t) {
  ch.enabled = flag(ch.enabled);
  clamp_envelope_and_length(ch, t, kSquareLengthMax);
  ch.divisor_code = std::min<std::uint8_t>(ch.divisor_code, sound::kNoiseDivisorMask);
  ch.seven_bit = flag(ch.seven_bit);
  ch.clock_shift = std::min(ch.clock_shift, kMaxClockShift);
  ch.shift_register &= kNoiseRegisterMask;
  // Computed only after the divisor code and the shift are clamped: the code indexes kNoiseDiv,
  // and shifting a 32-bit value by 32 or more is undefined.
  const std::uint32_t divider = (kNoiseDiv[ch.divisor_code] << ch.clock_shift) * kNoiseCycleScale;
  ch.phase_accum = below(ch.phase_accum, divider);
}

void clamp_fifo(DirectFifo& f) {
  f.write_index = std::min<std::uint8_t>(f.write_index, kFifoWords - 1);
  f.read_index = std::min<std::uint8_t>(f.read_index, kFifoWords - 1);
  // The count may reach kFifoWords, meaning full, while the two indices stop one lower at the last
  // slot.
  f.count = std::min(f.count, kFifoWords);
  f.bytes_remaining = std::min(f.bytes_remaining, kFifoBytesPerWord);
}

// Reads the fields in the order serialize writes them. Each read moves the reader on, so neither
// order nor widths can change on one side alone. Flags are normalised here; the other ranges are
// left to deserialize, which first needs the sample period.
void read_image(SnapshotReader& r, AudioImage& img) {
  get_record(r, kSweepChannelImageSize, img.ch1, get_sweep_square);
  get_record(r, kSquareChannelImageSize, img.ch2, get_square);
  img.master_enable = flag(r.u8());
  img.master_volume_left = r.u8();
  img.master_volume_right = r.u8();
  for (auto& sides : img.enables12) {
    for (std::uint8_t& side : sides) side = flag(r.u8());
  }
  img.psg_volume_code = r.u8();
  for (DirectFifo& f : img.fifo) get_record(r, kFifoImageSize, f, get_fifo);
  for (FifoControl& c : img.control) {
    c.left = flag(r.u8());
    c.right = flag(r.u8());
    c.timer_select = flag(r.u8());
    c.full_volume = flag(r.u8());
  }
  img.soundbias = r.u16();
  // The read itself must stay: it steps over four bytes so that the cycle accumulator is taken
  // from the right place.
  r.u32();  // the sample period follows from SOUNDBIAS; the stored copy is not trusted
  img.cycle_accumulator = r.u32();
  // This program only ever writes its own ring length; any other value is a damaged payload.
  if (r.u32() != kAudioRingSize || r.remaining() < 2 * kAudioRingSize) {
    r.invalidate();
    return;
  }
  img.ring.assign(kAudioRingSize, 0);
  for (std::int16_t& s : img.ring) s = static_cast<std::int16_t>(r.u16());
  img.ring_write = r.u64();
  img.ring_read = r.u64();
  img.samples_generated = r.u64();
  for (std::int16_t& s : img.event_samples) s = static_cast<std::int16_t>(r.u16());
  img.event_mixed = r.u32();
  // Ending exactly here marks a state without a trailer, which is accepted. Even a single further
  // byte commits the payload to a full trailer, and a shorter one is refused below.
  if (!r.ok || r.remaining() == 0) return;

  img.has_trailer = true;
  if (r.remaining() < kAud0TrailerSize) {
    r.invalidate();
    return;
  }
  // The single size check above covers wave, noise and routing together, so the getters are called
  // directly and not through get_record.
  get_wave(r, img.ch3);
  get_noise(r, img.ch4);
  for (auto& sides : img.enables34) {
    for (std::uint8_t& side : sides) side = flag(r.u8());
  }
}

}  // namespace

void GbaAudio::serialize(SnapshotWriter& w) const {
  put_sweep_square(w, ch1);
  put_square(w, ch2);
  w.u8(master_enable);
  w.u8(master_volume_left);
  w.u8(master_volume_right);
  for (int ch = 0; ch < 2; ++ch) {
    w.u8(psg_output_enable[ch][kLeft]);
    w.u8(psg_output_enable[ch][kRight]);
  }
  w.u8(psg_volume_code);
  for (const DirectFifo& f : fifo) put_fifo(w, f);
  for (const FifoControl& c : fifo_control) {
    w.u8(c.left);
    w.u8(c.right);
    w.u8(c.timer_select);
    w.u8(c.full_volume);
  }
  w.u16(soundbias);
  // Written to keep the layout, although loading derives the period from SOUNDBIAS and skips this
  // copy.
  w.u32(cycles_per_sample);
  w.u32(cycle_accumulator);
  // Loading accepts only kAudioRingSize here, so a ring of another length would produce a state
  // that is refused.
  w.u32(static_cast<std::uint32_t>(ring.size()));
  for (std::int16_t s : ring) w.u16(static_cast<std::uint16_t>(s));
  w.u64(ring_write);
  w.u64(ring_read);
  w.u64(samples_generated);
  for (std::int16_t s : event_samples) w.u16(static_cast<std::uint16_t>(s));
  w.u32(event_mixed);

  put_wave(w, ch3);
  put_noise(w, ch4);
  for (int ch = 2; ch < 4; ++ch) {
    w.u8(psg_output_enable[ch][kLeft]);
    w.u8(psg_output_enable[ch][kRight]);
  }
}

void GbaAudio::deserialize(SnapshotReader& r) {
  AudioImage img;
  read_image(r, img);
  if (!r.ok) return;  // the caller refuses the state; the unit keeps what it had

  // The period comes first because the timer limits below are taken from the timing it produces.
  // Each step of the resolution field halves it: a field of 2 gives a quarter of
  // kBaseSamplePeriod.
  const std::uint32_t period = kBaseSamplePeriod >> (img.soundbias >> sound::kSoundbiasResolutionShift);
  const PsgTiming timing = PsgTiming::for_period(period);
  clamp_sweep_square(img.ch1, timing);
  clamp_square(img.ch2, timing);
  for (DirectFifo& f : img.fifo) clamp_fifo(f);

  static_cast<SweepSquareChannel&>(ch1) = img.ch1;
  ch2 = img.ch2;
  master_enable = img.master_enable;
  master_volume_left = std::min(img.master_volume_left, sound::kMasterVolumeMask);
  master_volume_right = std::min(img.master_volume_right, sound::kMasterVolumeMask);
  for (int ch = 0; ch < 2; ++ch) psg_output_enable[ch] = img.enables12[ch];
  psg_volume_code = std::min(img.psg_volume_code, sound::kPsgVolumeMask);
  fifo = img.fifo;
  fifo_control = img.control;
  soundbias = img.soundbias;
  cycles_per_sample = period;
  cycle_accumulator = std::min(img.cycle_accumulator, kSampleEventCycles);
  // Moved because the scratch copy is finished with. read_image has guaranteed its length, which
  // is what makes the index limits on the next two lines valid.
  ring = std::move(img.ring);
  ring_write = std::min<std::uint64_t>(img.ring_write, kAudioRingSize - 1);
  ring_read = std::min<std::uint64_t>(img.ring_read, kAudioRingSize - 1);
  samples_generated = img.samples_generated;
  event_samples = img.event_samples;
  // samples_per_event() is a member function, so it is called only after the new period and
  // SOUNDBIAS are in place.
  event_mixed = std::min(img.event_mixed, samples_per_event());

  if (img.has_trailer) {
    clamp_wave(img.ch3, timing);
    clamp_noise(img.ch4, timing);
    ch3 = img.ch3;
    ch4 = img.ch4;
    // Scratch rows 0 and 1 hold channels 3 and 4, hence the offset of 2.
    for (int ch = 2; ch < 4; ++ch) psg_output_enable[ch] = img.enables34[ch - 2];
  } else {
    // An older state has no channel 3 or 4: they restart from power-on, their routing stays.
    ch3 = wave_reset_state();
    ch4 = noise_reset_state();
  }
}

}  // namespace gba
