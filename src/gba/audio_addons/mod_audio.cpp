/*
 * Mixes registered clips and one pulled stream into blocks of 16-bit samples, keeping everything
 * in a single static engine that the exported calls change and the mixer reads. A clip is copied
 * in, enabled, then played on a voice, which refers to it by id and is checked again in each
 * block. A stream needs an open activation to register, then has to be enabled before it can play.
 * Each block pulls the stream first, scales the incoming samples, adds voices and stream in 32
 * bits, and saturates once at the end.
 */
#include "gba/audio_addons/mod_audio.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <random>

namespace {

constexpr std::uint32_t kClipSlots = 64;
constexpr std::uint32_t kVoices = 8;
constexpr std::int32_t kClipRate = 65536;
constexpr int kMaxVolumePercent = 200;
constexpr std::uint32_t kDefaultPercent = 100;
constexpr std::uint32_t kMaxNativeGainPercent = 100;
// Sizes both stack buffers in mix_block, so no caller may pass that function a larger count.
constexpr std::size_t kMixBlock = 1024;
constexpr std::size_t kRetiredCapabilities = 64;
constexpr int kCapabilityDraws = 32;
constexpr std::uint64_t kMinCapability = 0xFFFF;  // capabilities are drawn above this
constexpr std::int32_t kSampleMin = -32768;
constexpr std::int32_t kSampleMax = 32767;

struct Clip {
  std::unique_ptr<std::int16_t[]> samples;  // null while the slot is free
  std::uint32_t length = 0;
  bool enabled = false;
};

// Volume is a percentage already clamped to 0..200, and position is the index of the next sample
// to mix.
struct Voice {
  std::uint32_t clip = 0;  // clip id, 0 = free
  std::uint32_t position = 0;
  std::uint32_t volume = kDefaultPercent;
  bool loop = false;
};

struct Engine {
  std::array<Clip, kClipSlots> clips;
  std::array<Voice, kVoices> voices;
  std::uint32_t next_steal = 0;
  std::uint64_t capability = 0;
  gba_mod_audio_pull_fn pull = nullptr;
  void* user = nullptr;
  std::uint32_t stream_generation = 0;
  std::uint32_t stream_volume = kDefaultPercent;
  bool stream_enabled = false;
  bool stream_playing = false;
  std::uint32_t activation_depth = 0;
  // Stays 0 until the first activation or reset; the wrap goes to 1, so 0 never comes back by
  // counting.
  std::uint32_t generation = 0;
  // A ring of the last 64 retired values. Unused entries are 0, which matches no drawn capability
  // because those all exceed 0xFFFF.
  std::array<std::uint64_t, kRetiredCapabilities> retired{};
  std::uint64_t retired_index = 0;
  std::uint32_t native_gain_percent = kDefaultPercent;
};

// Created on first use and kept until the process exits; holds no heap memory until a clip is
// registered, so reaching it from the mixer allocates nothing.
Engine& state() {
  static Engine engine;
  return engine;
}

// Ids are slot index plus one, so id 64 is slot 63 and id 0, the mark of a free voice, finds
// nothing.
Clip* filled_clip(std::uint32_t id) {
  if (id < 1 || id > kClipSlots) return nullptr;
  Clip& clip = state().clips[id - 1];
  return clip.samples ? &clip : nullptr;
}

void free_voice(Voice& voice) { voice = Voice{}; }

void advance_generation(Engine& e) {
  e.generation = e.generation == UINT32_MAX ? 1 : e.generation + 1;
}

// Leaves the activation depth, generation and retired ring alone. The gain returns to 100 so that
// a stream that is gone cannot keep the game's sound turned down.
void clear_stream(Engine& e) {
  e.capability = 0;
  e.pull = nullptr;
  e.user = nullptr;
  e.stream_generation = 0;
  e.stream_volume = kDefaultPercent;
  e.stream_enabled = false;
  e.stream_playing = false;
  e.native_gain_percent = kDefaultPercent;
}

// The value is recorded before clear_stream zeroes it. Zeroing the depth closes any open bracket,
// so registration is refused until a new one begins.
void retire_stream(Engine& e) {
  if (e.capability != 0) {
    e.retired[e.retired_index % kRetiredCapabilities] = e.capability;
    e.retired_index = (e.retired_index + 1) % kRetiredCapabilities;
  }
  clear_stream(e);
  e.activation_depth = 0;
}

// A fresh unguessable capability: above 0xFFFF, not the current one and not recently retired.
// 0 when the random device is unavailable or 32 draws found none.
std::uint64_t make_capability(const Engine& e) {
  try {
    std::random_device device("default");
    for (int draw = 0; draw < kCapabilityDraws; ++draw) {
      const std::uint64_t high = device();
      const std::uint64_t low = device();
      const std::uint64_t value = (high << 32) | (low & 0xFFFFFFFFu);
      if (value <= kMinCapability || value == e.capability) continue;
      if (std::find(e.retired.begin(), e.retired.end(), value) != e.retired.end()) continue;
      return value;
    }
  } catch (...) {
    // A random device that cannot be opened or read yields no capability.
  }
  return 0;
}

// The explicit zero test matters: with no stream the engine's own capability is 0, and a zero
// argument would otherwise compare equal.
bool stream_call_allowed(std::uint64_t capability) {
  const Engine& e = state();
  return capability != 0 && capability == e.capability && e.pull != nullptr;
}

int clamp_volume(int volume) { return std::clamp(volume, 0, kMaxVolumePercent); }

// Adds the voice's clip to `acc`; frees the voice at a non-looping clip end or when its clip
// has gone away underneath it.
void mix_voice(Voice& voice, std::int32_t* acc, std::size_t count) {
  const Clip* clip = filled_clip(voice.clip);
  if (clip == nullptr || !clip->enabled || voice.position >= clip->length) {
    free_voice(voice);
    return;
  }
  const auto volume = static_cast<std::int32_t>(voice.volume);
  for (std::size_t i = 0; i < count; ++i) {
    // Division truncates toward zero: volume 50 and sample -3 give -150 / 100 = -1.
    acc[i] += volume * clip->samples[voice.position] / 100;
    // A looping clip of 3 samples mixed for 5 plays indices 0, 1, 2, 0, 1 and leaves position 2
    // for the next block.
    if (++voice.position >= clip->length) {
      if (!voice.loop) {
        free_voice(voice);
        // Leaving here is essential: the freed voice has position 0 again, and carrying on would
        // replay the clip from its start.
        return;
      }
      voice.position = 0;
    }
  }
}

void mix_block(Engine& e, std::int16_t* samples, std::size_t count) {
  std::int16_t stream[kMixBlock];
  std::size_t streamed = 0;
  if (e.stream_playing && e.stream_enabled && e.pull != nullptr) {
    // Samples the callback counts as produced but did not write are heard as silence, not as stack
    // contents.
    std::memset(stream, 0, sizeof stream);
    const std::size_t produced = e.pull(e.user, stream, count);
    if (produced != count) e.stream_playing = false;  // short: heard, then stopped
    streamed = produced > count ? 0 : produced;       // oversized: broken, not heard at all
  }

  std::int32_t acc[kMixBlock];
  const auto gain = static_cast<std::int32_t>(e.native_gain_percent);
  // At gain 100 this is exact, so untouched samples survive the round trip. The sum cannot
  // overflow: 32768 from the game, 8 voices at 65536 and the stream at 65536 reach at most 622592.
  for (std::size_t i = 0; i < count; ++i) acc[i] = gain * samples[i] / 100;
  for (Voice& voice : e.voices) {
    if (voice.clip != 0) mix_voice(voice, acc, count);
  }
  const auto stream_volume = static_cast<std::int32_t>(e.stream_volume);
  for (std::size_t i = 0; i < streamed; ++i) acc[i] += stream_volume * stream[i] / 100;
  // Clamping only the finished sum lets loud parts cancel: 30000 + 10000 - 15000 gives 25000,
  // where clamping after each addition would give 17767.
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(std::clamp(acc[i], kSampleMin, kSampleMax));
  }
}

}  // namespace

extern "C" {

std::uint32_t gba_mod_audio_register_pcm_s16_mono(const std::int16_t* samples, std::uint32_t count,
                                                  std::int32_t rate) {
  if (samples == nullptr || count < 1 || rate != kClipRate) return 0;
  Engine& e = state();
  for (std::uint32_t slot = 0; slot < kClipSlots; ++slot) {
    Clip& clip = e.clips[slot];
    if (clip.samples) continue;
    // A count can ask for up to 8 GiB: a copy that cannot be allocated is a refusal, never a
    // process abort.
    std::unique_ptr<std::int16_t[]> copy(new (std::nothrow) std::int16_t[count]);
    // The slot is written only after the copy exists, so a refusal leaves it free.
    if (!copy) return 0;
    std::memcpy(copy.get(), samples, std::size_t{count} * sizeof(std::int16_t));
    clip.samples = std::move(copy);
    clip.length = count;
    clip.enabled = false;
    return slot + 1;
  }
  return 0;
}

int gba_mod_audio_set_enabled(std::uint32_t id, int enabled) {
  Clip* clip = filled_clip(id);
  if (clip == nullptr) return 0;
  clip->enabled = enabled != 0;
  // Voices are freed, not paused, so enabling the clip again does not resume them.
  if (!clip->enabled) gba_mod_audio_stop(id);
  return 1;
}

// Every call takes another voice, so one clip can overlap itself.
int gba_mod_audio_play(std::uint32_t id, int volume, int loop) {
  const Clip* clip = filled_clip(id);
  if (clip == nullptr || !clip->enabled) return 0;
  Engine& e = state();
  Voice* target = nullptr;
  for (Voice& voice : e.voices) {
    if (voice.clip == 0) {
      target = &voice;
      break;
    }
  }
  if (target == nullptr) {
    // Stealing goes round by index, not by age: voice 0 first, then 1, and after 7 back to 0. The
    // index moves only when a voice is stolen.
    target = &e.voices[e.next_steal];
    e.next_steal = (e.next_steal + 1) % kVoices;
  }
  *target = Voice{id, 0, static_cast<std::uint32_t>(clamp_volume(volume)), loop != 0};
  return 1;
}

void gba_mod_audio_stop(std::uint32_t id) {
  for (Voice& voice : state().voices) {
    if (voice.clip == id) free_voice(voice);
  }
}

// The stream keeps its registration, enabled flag and volume, and the native gain is unchanged, so
// a later stream play call can restart it.
void gba_mod_audio_stop_all(void) {
  Engine& e = state();
  for (Voice& voice : e.voices) free_voice(voice);
  e.next_steal = 0;
  e.stream_playing = false;
}

void gba_mod_audio_on_savestate_load(void) {
  gba_mod_audio_stop_all();
  state().native_gain_percent = kDefaultPercent;
}

void gba_mod_audio_reset(void) {
  gba_mod_audio_on_savestate_load();
  Engine& e = state();
  for (Clip& clip : e.clips) clip.enabled = false;
  retire_stream(e);
  advance_generation(e);
}

std::uint64_t gba_mod_audio_stream_register_s16_mono(gba_mod_audio_pull_fn pull, void* user) {
  Engine& e = state();
  if (pull == nullptr || e.activation_depth == 0) return 0;
  if (e.capability != 0) {
    // A stream from an earlier generation blocks registration until a reset retires it: one
    // registered in generation 3 makes a call in generation 4 return 0.
    if (e.stream_generation != e.generation) return 0;
    e.pull = pull;
    e.user = user;
  } else {
    clear_stream(e);
    const std::uint64_t capability = make_capability(e);
    if (capability == 0) return 0;
    e.capability = capability;
    e.pull = pull;
    e.user = user;
    e.stream_generation = e.generation;
  }
  // Both paths end disabled and stopped, so even a repeated registration must be enabled and
  // played again. A repeat keeps the native gain already set.
  e.stream_enabled = false;
  e.stream_playing = false;
  e.stream_volume = kDefaultPercent;
  return e.capability;
}

int gba_mod_audio_stream_set_enabled(std::uint64_t capability, int enabled) {
  if (!stream_call_allowed(capability)) return 0;
  Engine& e = state();
  e.stream_enabled = enabled != 0;
  if (!e.stream_enabled) e.stream_playing = false;
  return 1;
}

// Calling this while the stream plays only changes its volume.
int gba_mod_audio_stream_play(std::uint64_t capability, int volume) {
  if (!stream_call_allowed(capability)) return 0;
  Engine& e = state();
  if (!e.stream_enabled) return 0;
  e.stream_volume = static_cast<std::uint32_t>(clamp_volume(volume));
  e.stream_playing = true;
  return 1;
}

int gba_mod_audio_stream_stop(std::uint64_t capability) {
  if (!stream_call_allowed(capability)) return 0;
  state().stream_playing = false;
  return 1;
}

// Values above 100 are refused, not clamped. The gain applies whether or not the stream is playing
// and outlasts a stop.
int gba_mod_audio_stream_set_native_gain_percent(std::uint64_t capability, std::uint32_t percent) {
  if (!stream_call_allowed(capability) || percent > kMaxNativeGainPercent) return 0;
  state().native_gain_percent = percent;
  return 1;
}

void gba_mod_audio_mix(std::int16_t* samples, std::size_t count) {
  if (samples == nullptr || count == 0) return;
  Engine& e = state();
  // A count of 2500 becomes blocks of 1024, 1024 and 452, each with its own pull. A short pull in
  // one block means no pull in the next.
  for (std::size_t done = 0; done < count; done += kMixBlock) {
    mix_block(e, samples + done, std::min(kMixBlock, count - done));
  }
}

}  // extern "C"

namespace gbavantro::mod_audio_engine_private {

void begin_stream_activation() {
  Engine& e = state();
  // Only the step from depth 0 to 1 advances the generation, so nested brackets share one and can
  // register the same stream again.
  if (e.activation_depth++ == 0) advance_generation(e);
}

void end_stream_activation() {
  Engine& e = state();
  // A reset may already have zeroed the depth inside an open bracket; the test keeps the late end
  // from wrapping it to a huge value.
  if (e.activation_depth > 0) --e.activation_depth;
}

void clear_for_tests() { state() = Engine{}; }

}  // namespace gbavantro::mod_audio_engine_private
