/*
 * Steps two clocks that both start at simulated time zero, one for pushed frame blocks and one for
 * device pulls. The event due first is carried out next, so the bridge sees the order a real
 * device would give it. Each pull stores its time, its place in the output and the bridge's
 * statistics, in ascending time, and the lookups rely on that order.
 */
#include "host/support/bridge_sim.h"

#include "host/support/signal_analysis.h"

namespace gbavantro::testing {
namespace {

constexpr double kGameRate = 65536.0;
constexpr double kFrameSeconds = 280896.0 / 16777216.0;
// 280,896 cycles at 256 cycles a sample: 1,097.25 samples a frame, 4,389 every four frames.
constexpr std::uint64_t kSamplesPerFourFrames = 4389;

// Rounding the running total instead of each block keeps the 1,097.25 average: blocks come out as
// 1,097, 1,097, 1,097 and 1,098.
std::uint64_t samples_before_frame(std::uint64_t frame) { return frame * kSamplesPerFourFrames / 4; }

}  // namespace

// Needs at least one pull; a time before the first gives the first.
const PullRecord& SimResult::at(double seconds) const {
  std::size_t i = 0;
  while (i + 1 < pulls.size() && pulls[i + 1].time <= seconds) ++i;
  return pulls[i];
}

double SimResult::mean_fill(double from, double to) const {
  double sum = 0.0;
  int n = 0;
  for (const PullRecord& p : pulls) {
    if (p.time >= from && p.time < to) {
      sum += p.after.fill_ms;
      ++n;
    }
  }
  return n == 0 ? 0.0 : sum / n;
}

SimResult simulate(pcmq_bridge& bridge, const SimOptions& o) {
  SimResult r;
  const double out_rate = bridge.config.out_rate;
  // At 48,000 Hz a drift of 0.01 stretches 1,024 frames from 21.33 to 21.55 ms.
  const double pull_period = o.pull_frames / (out_rate * (1.0 - o.drift));
  r.output.reserve(static_cast<std::size_t>(o.seconds * out_rate) + 2 * o.pull_frames);
  std::vector<std::int16_t> block;
  std::uint64_t frame = 0;
  std::uint64_t pulls = 0;
  for (;;) {
    const double push_time = static_cast<double>(frame) * kFrameSeconds;
    const double pull_time = static_cast<double>(pulls) * pull_period;
    if (push_time > o.seconds && pull_time > o.seconds) break;
    // A tie goes to the push, so the pull at time zero already finds one block queued.
    if (push_time <= pull_time) {
      if (push_time < o.input_stops_at) {
        const std::uint64_t first = samples_before_frame(frame);
        block.resize(samples_before_frame(frame + 1) - first);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = sine_sample(first + i, kGameRate, o.tone_hz, o.peak);
        pcmq_push(&bridge, block.data(), static_cast<std::int32_t>(block.size()));
      }
      // Frames go on counting after the input stops, or push_time would stand still and the loop
      // would never end.
      ++frame;
      continue;
    }
    PullRecord rec;
    rec.time = pull_time;
    rec.first = r.output.size();
    r.output.resize(rec.first + static_cast<std::size_t>(o.pull_frames));
    pcmq_pull(&bridge, r.output.data() + rec.first, o.pull_frames);
    pcmq_get_stats(&bridge, &rec.after);
    r.pulls.push_back(rec);
    ++pulls;
  }
  return r;
}

}  // namespace gbavantro::testing
