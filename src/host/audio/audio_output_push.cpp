// The push side of the audio output: the bridge under its mutex or the device queue, and the
// probe lines of GBAVANTRO_AUDIO_PROBE. Runs on the game thread once per presented frame.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "host/audio/audio_output.h"
#include "platform/env_switch.h"

namespace gbavantro {
namespace {

constexpr std::size_t kBytesPerSample = 2;
constexpr double kNsPerMs = 1'000'000.0;
constexpr double kMsPerSecond = 1000.0;

// Each mode reads the probe switch once per process, on first need (on when set, non-empty and
// not starting with '0').
bool bridge_probe_on() {
  static const bool on = env::is_on("GBAVANTRO_AUDIO_PROBE", env::Rule::kOnWhenSet);
  return on;
}
bool direct_probe_on() {
  static const bool on = env::is_on("GBAVANTRO_AUDIO_PROBE", env::Rule::kOnWhenSet);
  return on;
}

// Process-wide, touched only by the game thread.
struct BridgeProbe {
  std::uint64_t pushes = 0;
  std::uint64_t samples = 0;
  std::uint64_t last_compile_ns = 0;
};
BridgeProbe g_bridge_probe;
bool g_queue_failure_reported = false;

}  // namespace

void AudioOutput::push_bridge(const std::int16_t* data, std::size_t count) {
  if (!bridge_ready_) return;  // no bridge: the callback plays silence
  SDL_LockMutex(mutex_);
  // A frame's block is about 1,100 samples; the split only guards the bridge's int32 count.
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min<std::size_t>(count - done, std::numeric_limits<std::int32_t>::max());
    pcmq_push(&bridge_, data + done, static_cast<std::int32_t>(n));
    done += n;
  }
  SDL_UnlockMutex(mutex_);
  if (bridge_probe_on()) probe_bridge(count);
}

void AudioOutput::probe_bridge(std::size_t count) {
  BridgeProbe& p = g_bridge_probe;
  ++p.pushes;
  p.samples += count;
  if (p.pushes % kAudioProbeInterval != 0) return;

  // The statistics are the audio thread's too: copy them under the bridge mutex.
  pcmq_stats s{};
  double fill_ms = 0.0;
  SDL_LockMutex(mutex_);
  pcmq_get_stats(&bridge_, &s);
  fill_ms = pcmq_fill_ms(&bridge_);
  SDL_UnlockMutex(mutex_);

  const double seconds = static_cast<double>(p.samples) / kGameAudioRate;
  const double underrun_rate = seconds > 0.0 ? static_cast<double>(s.underruns) / seconds : 0.0;
  const double stretch_ms = static_cast<double>(s.stretch_frames) * kMsPerSecond / bridge_.config.out_rate;
  const std::uint64_t compile_ns = compile_ns_ != nullptr ? compile_ns_() : 0;
  const double compile_ms = static_cast<double>(compile_ns) / kNsPerMs;
  const double compile_growth_ms = static_cast<double>(compile_ns - p.last_compile_ns) / kNsPerMs;
  p.last_compile_ns = compile_ns;
  std::fprintf(stderr,
               "[gba-audio-probe] pushes=%llu audio=%.1fs bridge_underrun=%llu(%.2f/s) stretch=%.0fms(ev=%llu) "
               "overflow_drops=%llu fill_ms=%.1f corr=%+.3f%% gt_compile=%.1fms(+%.1fms)\n",
               static_cast<unsigned long long>(p.pushes), seconds, static_cast<unsigned long long>(s.underruns),
               underrun_rate, stretch_ms, static_cast<unsigned long long>(s.stretch_events),
               static_cast<unsigned long long>(s.overflow_drops), fill_ms, 100.0 * s.correction, compile_ms,
               compile_growth_ms);
  std::fflush(stderr);
}

void AudioOutput::push_direct(const std::int16_t* data, std::size_t count) {
  const std::uint32_t queued_before = SDL_GetQueuedAudioSize(device_);
  if (direct_playing_ && queued_before == 0) {
    // Ran dry: stay quiet until a fresh 125 ms is queued rather than stutter block by block.
    direct_playing_ = false;
    ++direct_underruns_;
    SDL_PauseAudioDevice(device_, 1);
  }
  queue_min_ = std::min(queue_min_, queued_before);
  if (SDL_QueueAudio(device_, data, static_cast<Uint32>(kBytesPerSample * count)) != 0) {
    if (!g_queue_failure_reported) {
      g_queue_failure_reported = true;
      std::fprintf(stderr, "host_window: SDL_QueueAudio failed: %s\n", SDL_GetError());
    }
    return;  // the block is dropped
  }
  const std::uint32_t queued = SDL_GetQueuedAudioSize(device_);
  queue_max_ = std::max(queue_max_, queued);
  ++direct_pushes_;
  direct_samples_ += count;
  if (!direct_playing_ && queued > kDirectStartBytes) {
    direct_playing_ = true;
    SDL_PauseAudioDevice(device_, 0);
  }
  if (direct_probe_on()) probe_direct(data, count, queued);
}

void AudioOutput::probe_direct(const std::int16_t* data, std::size_t count, std::uint32_t queued) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t v = data[i];
    if (v == 0) continue;
    ++block_nonzero_;
    block_sum_squares_ += static_cast<long double>(v) * v;
    block_peak_ = std::max(block_peak_, std::abs(v));  // -32768 counts as 32768
  }
  block_samples_ += count;
  if (direct_pushes_ % kAudioProbeInterval != 0) return;

  const double bytes_per_ms = device_rate_ * static_cast<double>(kBytesPerSample) / kMsPerSecond;
  const double rms = block_samples_ == 0
                         ? 0.0
                         : static_cast<double>(std::sqrt(block_sum_squares_ / static_cast<long double>(block_samples_)));
  std::fprintf(stderr,
               "[gba-audio-probe] direct pushes=%llu audio=%.1fs queue=%.1fms min=%.1fms max=%.1fms underrun=%llu "
               "block_nonzero=%zu/%zu rms=%.1f peak=%d\n",
               static_cast<unsigned long long>(direct_pushes_),
               static_cast<double>(direct_samples_) / kGameAudioRate, queued / bytes_per_ms,
               queue_min_ / bytes_per_ms, queue_max_ / bytes_per_ms,
               static_cast<unsigned long long>(direct_underruns_), static_cast<std::size_t>(block_nonzero_),
               static_cast<std::size_t>(block_samples_), rms, block_peak_);
  std::fflush(stderr);
  block_samples_ = 0;
  block_nonzero_ = 0;
  block_sum_squares_ = 0;
  block_peak_ = 0;
  queue_min_ = queued;
  queue_max_ = queued;
}

}  // namespace gbavantro
