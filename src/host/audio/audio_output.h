// The game's sound on one SDL audio device: signed 16-bit mono at 65,536 Hz in buffers of 1,024
// samples. In callback mode every push feeds the resampling bridge, which SDL's audio thread
// drains at the device's own rate through gba_audio_callback; one SDL mutex covers each push and
// each pull and is the only lock on the audio path. In direct mode (GBAVANTRO_AUDIO_DIRECT) the
// samples are queued on the device unchanged and SDL converts them; the device stays paused
// until 125 ms are queued and pauses again whenever a push finds the queue empty.
//
// The game window owns one AudioOutput: open and close are steps of its own open and close,
// suspend and resume frame its background wait, and its push_audio_samples forwards here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/audio/audio_bridge.h"

struct SDL_mutex;

namespace gbavantro {

inline constexpr int kGameAudioRate = 65'536;           // samples a second from the sound unit
inline constexpr std::uint16_t kAudioBufferSamples = 1'024;  // per device buffer
inline constexpr std::size_t kLargestAudioBlock = 2'048;     // the run loop drains at most this
inline constexpr int kFullVolume = 100;
// Direct mode starts sounding once more than this is queued: 8,192 samples, 125 ms.
inline constexpr std::uint32_t kDirectStartBytes = 16'383;
inline constexpr std::uint64_t kAudioProbeInterval = 120;  // pushes between probe lines

struct AudioOutputOptions {
  bool direct = false;   // queue on the device instead of the bridge
  std::string device;    // SDL output device name; empty opens the default device
  // Overlay compile time on the game thread, in ns, for the probe line; null reads as 0.
  std::uint64_t (*compile_ns)() = nullptr;

  // GBAVANTRO_AUDIO_DIRECT (on when set, non-empty, not '0...') and GBAVANTRO_AUDIO_DEVICE
  // (used when set and not empty).
  static AudioOutputOptions from_environment();
};

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the device (initialising SDL's audio subsystem when needed, on the sound systems the
  // machine shows unless SDL_AUDIODRIVER names drivers). Never fails the caller: without a
  // device every push returns at once. A machine with no sound system, and a named device that
  // cannot be opened, say so in one line; the default device failing stays silent.
  void open(const AudioOutputOptions& options);
  // Releases the device, the bridge and the mutex. Safe when closed.
  void close();

  // Scales the samples by the volume, then feeds the bridge or the device queue.
  void push(const std::int16_t* samples, std::size_t count);

  void set_volume(int volume);  // clamped to 0..100
  int volume() const { return volume_; }

  // The window's audio switch: pause (false) or resume (true) the device.
  void set_enabled(bool on);
  // True only when a device is open and playing.
  bool enabled() const;
  // Background: the device pauses. Foreground: callback mode resumes at once; direct mode drops
  // what was queued and waits for a fresh 125 ms before sounding again.
  void suspend();
  void resume();

  std::uint32_t device_id() const { return device_; }
  bool direct_mode() const { return direct_; }
  bool bridge_ready() const { return bridge_ready_; }
  int device_rate() const { return device_rate_; }  // the obtained rate; 65,536 until opened
  bool direct_playing() const { return direct_playing_; }
  std::uint64_t direct_underruns() const { return direct_underruns_; }
  // A copy of the bridge's statistics, taken under the bridge mutex.
  pcmq_stats bridge_stats();

 private:
  friend void gba_audio_callback(void* userdata, std::uint8_t* stream, int len);

  void list_devices_for_probe();
  void open_bridge(int obtained_rate);
  void push_direct(const std::int16_t* data, std::size_t count);
  void push_bridge(const std::int16_t* data, std::size_t count);
  void probe_direct(const std::int16_t* data, std::size_t count, std::uint32_t queued);
  void probe_bridge(std::size_t count);
  void reset_direct_figures();

  std::uint32_t device_ = 0;
  bool direct_ = false;
  int volume_ = kFullVolume;
  std::uint64_t (*compile_ns_)() = nullptr;

  // Callback mode. The bridge is touched only under the mutex once the device runs.
  pcmq_bridge bridge_{};
  bool bridge_ready_ = false;
  SDL_mutex* mutex_ = nullptr;

  int device_rate_ = kGameAudioRate;

  // Direct mode.
  bool direct_playing_ = false;
  std::uint64_t direct_pushes_ = 0;
  std::uint64_t direct_samples_ = 0;
  std::uint64_t direct_underruns_ = 0;
  std::uint64_t block_samples_ = 0;
  std::uint64_t block_nonzero_ = 0;
  long double block_sum_squares_ = 0;
  std::int32_t block_peak_ = 0;
  std::uint32_t queue_min_ = 0xFFFFFFFFu;
  std::uint32_t queue_max_ = 0;

  std::vector<std::int16_t> scratch_;  // volume-scaled copy; sized at open, reused
};

// SDL's audio callback in callback mode: one bridge pull under the mutex, or silence when there
// is no bridge. Allocates nothing.
void gba_audio_callback(void* userdata, std::uint8_t* stream, int len);

}  // namespace gbavantro
