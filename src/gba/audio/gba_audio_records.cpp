// Record images of the sound unit's save-state payload. Reserved bytes are written as 0 and
// skipped on reading.
#include "gba/audio/gba_audio_records.h"

namespace gba::audio_state {

namespace {

// Fills gaps so that the fields after them keep their fixed offsets in the image.
void pad(SnapshotWriter& w, int count) {
  for (int i = 0; i < count; ++i) w.u8(0);
}

// The values are dropped, but each read still moves the reader past one reserved byte.
void skip(SnapshotReader& r, int count) {
  for (int i = 0; i < count; ++i) r.u8();
}

}  // namespace

// The first 28 bytes of a channel image; channel 1 continues with its sweep fields.
void put_square(SnapshotWriter& w, const SquareChannel& ch) {
  w.u8(ch.enabled);
  w.u8(ch.duty);
  w.u8(ch.length_counter);
  w.u8(ch.length_enable);
  w.u8(ch.env_initial_volume);
  w.u8(ch.env_increase);
  w.u8(ch.env_step_time);
  w.u8(ch.volume);
  w.u16(ch.frequency);
  // The frequency ends at byte 10; two bytes of padding put the cycle counter at offset 12.
  pad(w, 2);
  w.u32(ch.phase_accum);
  w.u8(ch.duty_pos);
  pad(w, 3);
  w.u32(ch.env_timer);
  w.u32(ch.length_timer);
}

// Must read in exactly the order and widths that put_square writes, padding included, or every
// later field shifts.
void get_square(SnapshotReader& r, SquareChannel& ch) {
  ch.enabled = r.u8();
  ch.duty = r.u8();
  ch.length_counter = r.u8();
  ch.length_enable = r.u8();
  ch.env_initial_volume = r.u8();
  ch.env_increase = r.u8();
  ch.env_step_time = r.u8();
  ch.volume = r.u8();
  ch.frequency = r.u16();
  skip(r, 2);
  ch.phase_accum = r.u32();
  ch.duty_pos = r.u8();
  skip(r, 3);
  ch.env_timer = r.u32();
  ch.length_timer = r.u32();
}

// The shared part comes first, so the sweep fields start at byte 28: three bytes, one of padding
// and the 4-byte timer make 36.
void put_sweep_square(SnapshotWriter& w, const SweepSquareChannel& ch) {
  put_square(w, ch);
  w.u8(ch.sweep_shift);
  w.u8(ch.sweep_decrease);
  w.u8(ch.sweep_time);
  pad(w, 1);
  w.u32(ch.sweep_timer);
}

void get_sweep_square(SnapshotReader& r, SweepSquareChannel& ch) {
  get_square(r, ch);
  ch.sweep_shift = r.u8();
  ch.sweep_decrease = r.u8();
  ch.sweep_time = r.u8();
  skip(r, 1);
  ch.sweep_timer = r.u32();
}

// The queue is stored in array order, not play order, so both indices and the count go with it.
// The sizes add up to 32 + 4 + 4 + 1 + 16 + 3 = 60 bytes; changing kFifoWords or
// kMaxSamplesPerEvent would change the image.
void put_fifo(SnapshotWriter& w, const DirectFifo& f) {
  for (std::uint32_t word : f.queue) w.u32(word);
  w.u8(f.write_index);
  w.u8(f.read_index);
  w.u8(f.count);
  pad(w, 1);
  // The partly shifted word and its remaining byte count belong together: with 2 bytes left,
  // playback resumes at the third byte of the word.
  w.u32(f.shift_word);
  w.u8(f.bytes_remaining);
  // The slots are saved too, because the mixer reads them even when no timer clocks the FIFO. The
  // cast keeps the bit pattern: -1 is stored as 0xFF.
  for (std::int8_t s : f.slot_samples) w.u8(static_cast<std::uint8_t>(s));
  pad(w, 3);
}

void get_fifo(SnapshotReader& r, DirectFifo& f) {
  for (std::uint32_t& word : f.queue) word = r.u32();
  f.write_index = r.u8();
  f.read_index = r.u8();
  f.count = r.u8();
  skip(r, 1);
  f.shift_word = r.u32();
  f.bytes_remaining = r.u8();
  // Going back through int8_t restores the sign, so 0xFF becomes -1 again.
  for (std::int8_t& s : f.slot_samples) s = static_cast<std::int8_t>(r.u8());
  skip(r, 3);
}

// The length counter takes 16 bits here, since it can hold 256.
void put_wave(SnapshotWriter& w, const WaveChannel& ch) {
  w.u8(ch.enabled);
  w.u8(ch.playback_enable);
  w.u8(ch.two_bank);
  w.u8(ch.bank_select);
  w.u16(ch.length_counter);
  w.u8(ch.length_enable);
  w.u8(ch.volume_code);
  w.u8(ch.force_75);
  // One byte after force_75 puts the 16-bit frequency at offset 10 and the cycle counter at 12.
  pad(w, 1);
  w.u16(ch.frequency);
  w.u32(ch.phase_accum);
  w.u8(ch.sample_pos);
  pad(w, 3);
  w.u32(ch.length_timer);
  // Both banks are saved whatever bank_select says; 24 bytes of fields plus 32 of wave RAM make
  // 56.
  w.bytes(ch.wave_ram.data(), ch.wave_ram.size());
}

void get_wave(SnapshotReader& r, WaveChannel& ch) {
  ch.enabled = r.u8();
  ch.playback_enable = r.u8();
  ch.two_bank = r.u8();
  ch.bank_select = r.u8();
  ch.length_counter = r.u16();
  ch.length_enable = r.u8();
  ch.volume_code = r.u8();
  ch.force_75 = r.u8();
  skip(r, 1);
  ch.frequency = r.u16();
  ch.phase_accum = r.u32();
  ch.sample_pos = r.u8();
  skip(r, 3);
  ch.length_timer = r.u32();
  r.bytes(ch.wave_ram.data(), ch.wave_ram.size());
}

// Ten single bytes and the 16-bit register end at byte 12, so the three 32-bit counters follow
// without padding, 24 bytes in all.
void put_noise(SnapshotWriter& w, const NoiseChannel& ch) {
  w.u8(ch.enabled);
  w.u8(ch.length_counter);
  w.u8(ch.length_enable);
  w.u8(ch.env_initial_volume);
  w.u8(ch.env_increase);
  w.u8(ch.env_step_time);
  w.u8(ch.volume);
  w.u8(ch.divisor_code);
  w.u8(ch.seven_bit);
  w.u8(ch.clock_shift);
  w.u16(ch.shift_register);
  w.u32(ch.phase_accum);
  w.u32(ch.env_timer);
  w.u32(ch.length_timer);
}

void get_noise(SnapshotReader& r, NoiseChannel& ch) {
  ch.enabled = r.u8();
  ch.length_counter = r.u8();
  ch.length_enable = r.u8();
  ch.env_initial_volume = r.u8();
  ch.env_increase = r.u8();
  ch.env_step_time = r.u8();
  ch.volume = r.u8();
  ch.divisor_code = r.u8();
  ch.seven_bit = r.u8();
  ch.clock_shift = r.u8();
  // Restoring the register itself, not the seed, lets the noise sequence continue where it was
  // saved.
  ch.shift_register = r.u16();
  ch.phase_accum = r.u32();
  ch.env_timer = r.u32();
  ch.length_timer = r.u32();
}

}  // namespace gba::audio_state
