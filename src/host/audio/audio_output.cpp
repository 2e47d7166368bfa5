// Opening, closing, pausing and feeding the game's audio device, in callback and direct mode.
#include "host/audio/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/audio_drivers.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace {

constexpr int kMonoChannels = 1;

// The bridge in callback mode: 60 ms held, 250 ms buffered before the first sound, a ring of
// 290 ms (19,039 frames), at most 0.5 % faster or slower than real time, loops of 5 to 25 ms
// for at most 80 ms of output.
pcmq_config callback_bridge_config(int obtained_rate) {
  pcmq_config c;
  pcmq_config_defaults(&c);
  c.channels = kMonoChannels;
  c.in_rate = kGameAudioRate;
  c.out_rate = obtained_rate;
  c.taps = 32;
  c.phases = 512;
  c.target_ms = 60.0;
  c.max_latency_ms = 150.0;
  c.servo_gain = 0.02;
  c.max_correction = 0.005;
  c.smooth_ms = 75.0;
  c.max_slew = 0.75;
  c.deadband_ms = 1.0;
  c.prefill_ms = 250.0;
  c.stretch_enabled = 1;
  c.stretch_min_period_ms = 5.0;
  c.stretch_max_period_ms = 25.0;
  c.crossfade_ms = 4.0;
  c.stretch_max_ms = 80.0;
  return c;
}

// SDL probing on its own tries every driver it was built with, ALSA among them, and alsa-lib,
// asked for its default device on a machine without a sound card, prints a handful of error
// lines of its own on stderr. So SDL tries only the sound systems this machine shows; with none
// the window runs silent and says so in one line. SDL_AUDIODRIVER, when it names drivers, is
// SDL's to follow as it always is. False when there is no audio subsystem to open a device on.
bool start_audio_subsystem() {
  if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
  const std::optional<std::string> named = env::value("SDL_AUDIODRIVER");  // plain value, SDL's own
  const bool choose = !named || named->empty();
  if (choose) {
    const std::string present = platform::present_audio_drivers(platform::SoundPlaces::of_this_machine());
    if (present.empty()) {
      std::fprintf(stderr, "host_window: no sound system found (no PipeWire or PulseAudio socket, no ALSA playback "
                           "device in /dev/snd); the game runs silent (SDL_AUDIODRIVER names a driver to try)\n");
      return false;
    }
    // Above an empty SDL_AUDIODRIVER too, which SDL would read as "probe everything"; taken back
    // once the subsystem has chosen, so the variable rules again for a later start.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, present.c_str(), SDL_HINT_OVERRIDE);
  }
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!started) std::fprintf(stderr, "host_window: SDL_InitSubSystem(AUDIO) failed: %s\n", SDL_GetError());
  if (choose) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return started;
}

}  // namespace

AudioOutputOptions AudioOutputOptions::from_environment() {
  AudioOutputOptions o;
  o.direct = env::is_on("GBAVANTRO_AUDIO_DIRECT", env::Rule::kOnWhenSet);
  if (const auto name = env::value("GBAVANTRO_AUDIO_DEVICE")) o.device = *name;  // plain value
  return o;
}

AudioOutput::~AudioOutput() { close(); }

void AudioOutput::open(const AudioOutputOptions& options) {
  close();
  compile_ns_ = options.compile_ns;
  direct_ = options.direct;
  reset_direct_figures();
  scratch_.reserve(kLargestAudioBlock);  // so a push of a whole frame never allocates

  if (!start_audio_subsystem()) return;

  SDL_AudioSpec desired{};
  desired.freq = kGameAudioRate;
  desired.format = AUDIO_S16;
  desired.channels = kMonoChannels;
  desired.samples = kAudioBufferSamples;
  if (!direct_) {
    desired.callback = gba_audio_callback;
    desired.userdata = this;
  }
  SDL_AudioSpec obtained{};
  const char* name = options.device.empty() ? nullptr : options.device.c_str();
  // Callback mode takes the device's own rate and resamples; direct mode lets SDL convert.
  const int changes = direct_ ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
  device_ = SDL_OpenAudioDevice(name, 0, &desired, &obtained, changes);
  if (device_ == 0) {
    // A device the user named and cannot have deserves a word; the default failing is silent.
    if (name != nullptr) {
      std::fprintf(stderr, "host_window: SDL_OpenAudioDevice(%s) failed: %s\n", name, SDL_GetError());
    }
    return;
  }
  device_rate_ = obtained.freq;
  if (direct_) {
    const char* driver = SDL_GetCurrentAudioDriver();
    std::fprintf(stderr, "host_window: audio=direct-queue driver=%s device=%s format=%dHz mono S16 quantum=%u\n",
                 driver ? driver : "(unknown)", name ? name : "(default)", obtained.freq,
                 static_cast<unsigned>(obtained.samples));
    list_devices_for_probe();  // paused until enough is queued (push_direct)
    return;
  }
  open_bridge(obtained.freq);
}

void AudioOutput::list_devices_for_probe() {
  if (!env::is_on("GBAVANTRO_AUDIO_PROBE", env::Rule::kOnWhenSet)) return;
  const int n = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < n; ++i) {
    const char* device_name = SDL_GetAudioDeviceName(i, 0);
    std::fprintf(stderr, "host_window: audio_device[%d]=%s\n", i, device_name ? device_name : "");
  }
}

void AudioOutput::open_bridge(int obtained_rate) {
  mutex_ = SDL_CreateMutex();
  const pcmq_config config = callback_bridge_config(obtained_rate);
  // The device is still paused, so its thread does not read the bridge yet; unpausing takes
  // SDL's device lock, which orders these writes before the first callback.
  bridge_ready_ = mutex_ != nullptr && pcmq_init(&bridge_, &config) == PCMQ_OK;
  SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // joins SDL's audio thread
  device_ = 0;
  if (bridge_ready_) pcmq_free(&bridge_);
  bridge_ready_ = false;
  if (mutex_ != nullptr) SDL_DestroyMutex(mutex_);
  mutex_ = nullptr;
  direct_playing_ = false;
}

void AudioOutput::reset_direct_figures() {
  direct_playing_ = false;
  device_rate_ = kGameAudioRate;
  direct_pushes_ = 0;
  direct_samples_ = 0;
  direct_underruns_ = 0;
  block_samples_ = 0;
  block_nonzero_ = 0;
  block_sum_squares_ = 0;
  block_peak_ = 0;
  queue_min_ = 0xFFFFFFFFu;
  queue_max_ = 0;
}

void AudioOutput::set_volume(int volume) { volume_ = std::clamp(volume, 0, kFullVolume); }

void AudioOutput::set_enabled(bool on) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, on ? 0 : 1);
}

bool AudioOutput::enabled() const {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

void AudioOutput::suspend() {
  if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void AudioOutput::resume() {
  if (device_ == 0) return;
  if (direct_) {
    // What was queued before the background is stale; the next pushes refill and restart it.
    SDL_ClearQueuedAudio(device_);
    direct_playing_ = false;
  } else {
    SDL_PauseAudioDevice(device_, 0);
  }
}

pcmq_stats AudioOutput::bridge_stats() {
  pcmq_stats s{};
  if (!bridge_ready_) return s;
  SDL_LockMutex(mutex_);
  pcmq_get_stats(&bridge_, &s);
  SDL_UnlockMutex(mutex_);
  return s;
}

void AudioOutput::push(const std::int16_t* samples, std::size_t count) {
  if (device_ == 0 || samples == nullptr || count == 0) return;
  const std::int16_t* data = samples;
  if (volume_ != kFullVolume) {
    scratch_.resize(count);  // within the capacity reserved at open for a frame's block
    for (std::size_t i = 0; i < count; ++i) {
      // Integer arithmetic, truncated toward zero: at 50, -3 becomes -1 and 3 becomes 1.
      scratch_[i] = static_cast<std::int16_t>(volume_ * samples[i] / kFullVolume);
    }
    data = scratch_.data();
  }
  if (direct_) {
    push_direct(data, count);
  } else {
    push_bridge(data, count);
  }
}

void gba_audio_callback(void* userdata, std::uint8_t* stream, int len) {
  auto* out = static_cast<AudioOutput*>(userdata);
  if (out == nullptr || !out->bridge_ready_) {
    SDL_memset(stream, 0, static_cast<std::size_t>(len));
    return;
  }
  constexpr int kBytesPerFrame = 2;  // one int16 sample, mono
  SDL_LockMutex(out->mutex_);
  pcmq_pull(&out->bridge_, reinterpret_cast<std::int16_t*>(stream), len / kBytesPerFrame);
  SDL_UnlockMutex(out->mutex_);
}

}  // namespace gbavantro
