// The loop period a starved bridge picks, against the search written out plainly: every
// candidate scored alone, frame by frame, in double. The bridge scores eight candidates at once
// through whichever path the ring and the processor allow; for every filter length the bridge
// accepts, on varied streams, early in a stream and after the ring wrapped, it must pick the
// same period with the same score.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "host/audio/audio_bridge.h"

namespace gbavantro::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Choice {
  std::int64_t period = 0;
  double score = 0.0;
};

double frame_value(const pcmq_bridge& b, std::int64_t frame) {
  return b.ring[static_cast<std::uint64_t>(frame % b.capacity) * static_cast<std::uint64_t>(b.config.channels)];
}

double score_of(const pcmq_bridge& b, std::int64_t newest, std::int64_t min_p, std::int64_t k) {
  double ab = 0.0;
  double aa = 0.0;
  double bb = 0.0;
  for (std::int64_t i = newest - min_p + 1; i <= newest; ++i) {
    const double earlier = frame_value(b, i - k);
    const double later = frame_value(b, i);
    ab += earlier * later;
    aa += earlier * earlier;
    bb += later * later;
  }
  return ab / (std::sqrt(aa * bb) + 1e-9);
}

// The newest complete window, the oldest safe frame, the candidate range, then the best score
// from -1e30 with the smaller period kept on a tie.
Choice reference_search(const pcmq_bridge& b, std::int64_t* newest_out) {
  const pcmq_config& c = b.config;
  const std::int64_t half = b.half;
  const auto written = static_cast<std::int64_t>(b.write_pos);
  std::int64_t newest = written - half - 1;
  if (newest <= half + 1) newest = half + 2;
  const std::int64_t oldest = std::max<std::int64_t>(half, written - b.capacity + half + 2);
  const std::int64_t min_p = std::max<std::int64_t>(1, static_cast<std::int64_t>(c.stretch_min_period_ms * c.in_rate / 1000.0));
  const std::int64_t max_p =
      std::max<std::int64_t>(min_p, static_cast<std::int64_t>(c.stretch_max_period_ms * c.in_rate / 1000.0));
  *newest_out = newest;
  std::int64_t longest = 0;
  for (std::int64_t p = max_p; p >= min_p; --p) {
    if (newest - p - min_p >= oldest) {
      longest = p;
      break;
    }
  }
  Choice best{min_p, -1e30};
  if (longest == 0) return best;
  for (std::int64_t k = min_p; k <= longest; ++k) {
    const double score = score_of(b, newest, min_p, k);
    if (score > best.score) best = {k, score};
  }
  return best;
}

using Stream = std::int16_t (*)(std::int64_t frame, std::mt19937& rng);

struct StreamCase {
  const char* name;
  Stream sample;
};

const StreamCase kStreams[] = {
    {"noise", [](std::int64_t, std::mt19937& rng) { return static_cast<std::int16_t>(static_cast<int>(rng() % 20001) - 10000); }},
    {"tone", [](std::int64_t f, std::mt19937&) {
       return static_cast<std::int16_t>(std::lround(9000.0 * std::sin(2.0 * kPi * static_cast<double>(f) / 23.7)));
     }},
    {"square", [](std::int64_t f, std::mt19937&) { return static_cast<std::int16_t>((f / 17) % 2 == 0 ? 7000 : -7000); }},
    {"chirp", [](std::int64_t f, std::mt19937&) {
       const double t = static_cast<double>(f);
       return static_cast<std::int16_t>(std::lround(8000.0 * std::sin(t * t / 900.0) * std::exp(-t / 4000.0)));
     }},
    {"clicks", [](std::int64_t f, std::mt19937& rng) {
       return static_cast<std::int16_t>(f % 31 == 0 ? 12000 : static_cast<int>(rng() % 7) - 3);
     }},
    {"silence", [](std::int64_t, std::mt19937&) { return std::int16_t{0}; }},
};

// Pushes frames one at a time and, at each chosen point, starts a loop and compares the pick.
void compare_along_stream(int taps, int channels, double max_latency_ms, const StreamCase& stream,
                          const std::vector<std::int64_t>& points) {
  constexpr double kInRate = 2000.0;  // periods of 10 to 50 frames
  pcmq_config c;
  pcmq_config_defaults(&c);
  c.taps = taps;
  c.channels = channels;
  c.in_rate = kInRate;
  c.out_rate = kInRate;
  c.max_latency_ms = max_latency_ms;
  pcmq_bridge b{};
  ASSERT_EQ(pcmq_init(&b, &c), PCMQ_OK);
  std::mt19937 rng(static_cast<std::uint32_t>(taps * 131 + channels));
  std::int64_t pushed = 0;
  for (const std::int64_t point : points) {
    for (; pushed < point; ++pushed) {
      std::int16_t frame[2];
      frame[0] = stream.sample(pushed, rng);
      frame[1] = static_cast<std::int16_t>(-frame[0] / 2);
      pcmq_push(&b, frame, 1);
    }
    std::int64_t newest = 0;
    const Choice expected = reference_search(b, &newest);
    pcmq__start_loop(&b);
    const auto period = static_cast<std::int64_t>(b.stretch_period);
    const std::string where = std::string(stream.name) + " taps " + std::to_string(taps) + " channels " +
                              std::to_string(channels) + " ring " + std::to_string(b.capacity) + " after " +
                              std::to_string(point) + " frames";
    ASSERT_EQ(period, expected.period) << where;
    if (expected.score > -1e30) {
      const std::int64_t min_p = static_cast<std::int64_t>(c.stretch_min_period_ms * kInRate / 1000.0);
      EXPECT_EQ(score_of(b, newest, std::max<std::int64_t>(1, min_p), period), expected.score) << where;
    }
    EXPECT_EQ(b.stretch_start, static_cast<double>(std::max<std::int64_t>(b.half, newest - period))) << where;
  }
  pcmq_free(&b);
}

TEST(AudioBridgeLoopPeriod, EqualsThePlainSearchForEveryFilterLength) {
  // Every count of frames up to 200 (the search's reach grows frame by frame there), then past
  // the ring's wrap; two ring lengths (302 and 196 frames plus the filter), since where the ring
  // ends decides which path scores a block.
  std::vector<std::int64_t> points;
  for (std::int64_t n = 1; n <= 200; ++n) points.push_back(n);
  for (std::int64_t n = 207; n <= 1400; n += 7) points.push_back(n);
  for (int taps = 1; taps <= 32; ++taps) {
    pcmq_config c;
    pcmq_config_defaults(&c);
    c.taps = taps;
    pcmq_bridge refused{};
    if (taps < 4 || taps % 2 != 0) {
      EXPECT_EQ(pcmq_init(&refused, &c), PCMQ_ERR_TAPS) << taps;  // the lengths the bridge accepts
      continue;
    }
    for (const StreamCase& stream : kStreams) {
      for (const int channels : {1, 2}) {
        for (const double max_latency_ms : {150.0, 97.0}) {
          compare_along_stream(taps, channels, max_latency_ms, stream, points);
        }
      }
    }
  }
}

}  // namespace
}  // namespace gbavantro::testing
