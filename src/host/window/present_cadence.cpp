/*
 * Turns pairs of performance-counter values into microsecond records and reports on them. The
 * record method fills the ring slot chosen by the running count, so the oldest records are
 * overwritten once the ring is full. The summary and the dump read back through the same running
 * index, and previous_start_ links each present to the one before it. Nothing here locks, so calls
 * on one recorder must not overlap.
 */
#include "host/window/present_cadence.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "platform/user_output.h"

namespace gbavantro {
namespace {

constexpr std::uint64_t kMicrosPerSecond = 1000000;
constexpr double kMillisPerSecond = 1000.0;
constexpr int kRefreshBuckets = 5;  // deltas 0..4; 5 and above share the last bucket

std::uint32_t micros(std::uint64_t ticks, std::uint64_t frequency) {
  if (frequency == 0) return 0;
  // The product is taken in 128 bits because ticks * 1000000 passes 64 bits at about 1.8e13 ticks,
  // some five hours of a 1 GHz counter. At that rate 16700000 ticks give 16700 us.
  const unsigned __int128 us = static_cast<unsigned __int128>(ticks) * kMicrosPerSecond / frequency;
  return us > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                        : static_cast<std::uint32_t>(us);
}

// The element at floor((n - 1) * q) in sorted order; 0 for an empty list.
std::uint32_t quantile(std::uint32_t* values, std::size_t n, double q) {
  if (n == 0) return 0;
  // For 360 values and q = 0.95 this is floor(359 * 0.95) = 341. The selection reorders the array,
  // so callers must be done with its order.
  const std::size_t at = static_cast<std::size_t>(static_cast<double>(n - 1) * q);
  std::nth_element(values, values + at, values + n);
  return values[at];
}

}  // namespace

PresentCadenceRecorder::PresentCadenceRecorder(std::uint64_t frequency, std::string dump_path)
    : ring_storage_(std::make_unique<std::array<PresentCadence, kCadenceRing>>()),
      ring_(*ring_storage_),
      frequency_(frequency),
      dump_path_(std::move(dump_path)) {}

void PresentCadenceRecorder::record(std::uint64_t before, std::uint64_t after, bool fullscreen) {
  // The mask works as a modulo because the ring size is a power of two: record 16384 goes back to
  // slot 0.
  PresentCadence& r = ring_[count_ & kCadenceRingMask];
  r.start = before;
  r.dwm_refresh = 0;
  r.block = micros(after - before, frequency_);
  // The gap runs from start to start, so it includes the time spent inside the previous present.
  r.gap = count_ == 0 ? 0 : micros(before - previous_start_, frequency_);
  r.fullscreen = fullscreen ? 1 : 0;
  previous_start_ = before;
  // Counted before the checks below, because summary reads the records that end at count_ - 1.
  ++count_;
  if (count_ == 1) {
    // The dump's times count from this present; the line lets a watcher of the run place it
    // against what it measures itself, such as the audio device's output so far.
    std::fprintf(stderr, "[present-cadence] first present\n");
    std::fflush(stderr);
  }
  if (count_ % kCadenceSummaryEvery == 0) {
    char line[256];
    summary(line, sizeof line);
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
  }
}

void PresentCadenceRecorder::summary(char* out, std::size_t size) const {
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count_, kCadenceSummaryEvery));
  std::uint32_t blocks[kCadenceSummaryEvery];
  std::uint32_t gaps[kCadenceSummaryEvery];
  std::size_t gap_count = 0;
  std::uint64_t gap_sum = 0;
  std::uint32_t block_max = 0;
  int buckets[kRefreshBuckets + 1] = {};
  int na = 0;
  int fullscreen = 0;
  std::uint64_t previous_refresh = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const PresentCadence& r = at(count_ - n + i);
    blocks[i] = r.block;
    block_max = std::max(block_max, r.block);
    // A gap of 0, as in the first record, is no interval and would distort the rate and the
    // median.
    if (r.gap != 0) {
      gaps[gap_count++] = r.gap;
      gap_sum += r.gap;
    }
    fullscreen += r.fullscreen;
    if (r.dwm_refresh == 0) {
      ++na;
      // A missing counter breaks the chain, so no delta is taken across it.
      previous_refresh = 0;
      continue;
    }
    if (previous_refresh != 0) {
      ++buckets[std::min<std::uint64_t>(r.dwm_refresh - previous_refresh, kRefreshBuckets)];
    }
    previous_refresh = r.dwm_refresh;
  }
  // The rate is intervals over their total time: 359 gaps adding up to 6013000 us give about
  // 59.70.
  const double fps = gap_sum == 0 ? 0.0 : static_cast<double>(gap_count) * kMicrosPerSecond / static_cast<double>(gap_sum);
  const std::uint32_t gap_p50 = quantile(gaps, gap_count, 0.5);
  const std::uint32_t block_p50 = quantile(blocks, n, 0.5);
  const std::uint32_t block_p95 = quantile(blocks, n, 0.95);
  const double dwm_hz = 0.0;  // no compositor timing here
  std::snprintf(out, size,
                "[present-cadence] n=%llu fps=%.2f block_us p50=%u p95=%u max=%u gap_us p50=%u "
                "rdel{0:%d 1:%d 2:%d 3:%d 4:%d 5+:%d na:%d} dwm_hz=%.2f fs=%d/%d",
                static_cast<unsigned long long>(count_), fps, block_p50, block_p95, block_max, gap_p50, buckets[0],
                buckets[1], buckets[2], buckets[3], buckets[4], buckets[5], na, dwm_hz, fullscreen,
                static_cast<int>(n));
}

void PresentCadenceRecorder::dump() const {
  if (count_ == 0) return;
  const std::uint64_t rows = std::min<std::uint64_t>(count_, kCadenceRing);
  // Indices stay absolute: after 20000 presents the rows run from 3616 to 19999, and times count
  // from the oldest row kept.
  const std::uint64_t first = count_ - rows;
  const std::uint64_t origin = at(first).start;
  std::string text = "idx,t_ms,gap_us,block_us,dwm_refresh,rdelta,fullscreen\n";
  std::uint64_t previous_refresh = 0;
  char line[160];
  for (std::uint64_t i = first; i < count_; ++i) {
    const PresentCadence& r = at(i);
    const double t_ms =
        frequency_ == 0 ? 0.0 : static_cast<double>(r.start - origin) * kMillisPerSecond / static_cast<double>(frequency_);
    // Stays -1 when this row has no counter or no earlier row had one. Unlike in the summary, rows
    // without a counter do not reset the previous value.
    long long rdelta = -1;
    if (r.dwm_refresh != 0) {
      if (previous_refresh != 0) rdelta = static_cast<long long>(r.dwm_refresh - previous_refresh);
      previous_refresh = r.dwm_refresh;
    }
    std::snprintf(line, sizeof line, "%llu,%.3f,%u,%u,%llu,%lld,%u\n", static_cast<unsigned long long>(i), t_ms, r.gap,
                  r.block, static_cast<unsigned long long>(r.dwm_refresh), rdelta, unsigned{r.fullscreen});
    text += line;
  }
  std::string error;
  if (!platform::write_user_output(dump_path_, text, &error)) {
    std::fprintf(stderr, "[present-cadence] cannot write %s\n", dump_path_.c_str());
    return;
  }
  std::fprintf(stderr, "[present-cadence] dumped %llu presents -> %s\n", static_cast<unsigned long long>(rows),
               dump_path_.c_str());
}

}  // namespace gbavantro
