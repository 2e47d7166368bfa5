// A game and an audio device in simulated time around one bridge: the game pushes a sine in
// frame blocks (1,097 or 1,098 samples every 280,896 / 16,777,216 s, as the sound unit drains
// them at 65,536 Hz), the device pulls 1,024 frames at a time at out_rate * (1 - drift).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/audio/audio_bridge.h"

namespace gbavantro::testing {

struct SimOptions {
  double seconds = 1.0;     // simulated time
  double drift = 0.0;       // the device runs slow by this share (negative: fast)
  double input_stops_at = std::numeric_limits<double>::infinity();  // the game stops pushing
  double tone_hz = 1000.0;
  double peak = 16384.0;    // -6 dBFS
  int pull_frames = 1024;
};

struct PullRecord {
  double time = 0;           // simulated seconds
  std::size_t first = 0;     // index of its first frame in the output
  pcmq_stats after{};        // the bridge's statistics right after the pull
};

struct SimResult {
  std::vector<std::int16_t> output;
  std::vector<PullRecord> pulls;
  // The last pull at or before the given time.
  const PullRecord& at(double seconds) const;
  // Mean of fill_ms over the pulls in [from, to).
  double mean_fill(double from, double to) const;
};

SimResult simulate(pcmq_bridge& bridge, const SimOptions& options);

}  // namespace gbavantro::testing
