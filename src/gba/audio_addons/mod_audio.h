// The mod audio engine: lets mods add their own sound to the game's. Up to 64 registered mono
// clips played on 8 voices, plus one pulled stream, all signed 16-bit at 65,536 samples per
// second, mixed one clip sample per game sample. The game runner mixes it into every block it
// takes from the sound unit; with nothing registered the game's samples pass unchanged.
//
// A flat interface of plain functions with unmangled names. Integer results are 1 for success
// and 0 for a refusal, which changes nothing. The engine keeps no lock: every call comes from one
// thread at a time (here, the thread that runs the game loop).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Writes up to `count` samples to `out` and returns how many it wrote. Returning more than
// asked marks the stream as broken: that block is dropped and the stream stops.
typedef std::size_t (*gba_mod_audio_pull_fn)(void* user, std::int16_t* out, std::size_t count);

// Copies `count` samples (rate must be exactly 65536) into a free clip slot and returns its clip
// id (1 to 64), or 0 when refused, when all slots are filled or when the copy cannot be made.
// A new clip starts disabled.
std::uint32_t gba_mod_audio_register_pcm_s16_mono(const std::int16_t* samples, std::uint32_t count,
                                                  std::int32_t rate);
// Disabling also silences every voice playing the clip.
int gba_mod_audio_set_enabled(std::uint32_t clip, int enabled);
// Plays an enabled clip at `volume` percent (clamped to 0..200) on the first free voice, or
// steals the voices in turn when all eight sound.
int gba_mod_audio_play(std::uint32_t clip, int volume, int loop);
void gba_mod_audio_stop(std::uint32_t clip);
void gba_mod_audio_stop_all(void);
// After a state load: all voices and the stream stop and the game's own gain returns to 100 %.
void gba_mod_audio_on_savestate_load(void);
// As a state load, and also disables every clip (their slots stay filled) and retires the stream.
void gba_mod_audio_reset(void);

// The stream can be registered only inside an activation (see below); the capability it returns
// names it in every other stream call. Registering again within the same activation returns the
// same capability; 0 means refused.
std::uint64_t gba_mod_audio_stream_register_s16_mono(gba_mod_audio_pull_fn pull, void* user);
int gba_mod_audio_stream_set_enabled(std::uint64_t capability, int enabled);
int gba_mod_audio_stream_play(std::uint64_t capability, int volume);
int gba_mod_audio_stream_stop(std::uint64_t capability);
// The gain on the game's own samples, 0 to 100 percent.
int gba_mod_audio_stream_set_native_gain_percent(std::uint64_t capability, std::uint32_t percent);

// Mixes clips and stream into `samples` in place, saturating at the 16-bit limits.
void gba_mod_audio_mix(std::int16_t* samples, std::size_t count);

}  // extern "C"

namespace gbavantro::mod_audio_engine_private {

// The bracket the mod host opens while it activates mods. Opening the outermost bracket starts a
// new activation generation; a stream belongs to the generation that registered it.
void begin_stream_activation();
void end_stream_activation();

// The engine as the process started it: every clip slot free, no voice, no stream, generation 0.
// For tests that run many cases in one process; the program never empties the slots.
void clear_for_tests();

}  // namespace gbavantro::mod_audio_engine_private
