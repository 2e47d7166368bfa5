// Holds the windowed game loop to the console's frame rate: sleep on the monotonic clock to
// each deadline (an absolute sleep never ends early), then yield until it passes should a signal
// have cut the sleep short. Small lateness is absorbed so the long-run rate stays exact; a frame
// late by more than 1.5 ms rebases the schedule instead of rushing the frames after it, and more
// than a whole frame late skips the wait entirely.
#pragma once

#include <cstdint>

namespace gbavantro {

// 16,777,216 Hz / 280,896 cycles a frame.
inline constexpr double kGbaFrameHz = 59.72750056960583;
inline constexpr std::int64_t kDefaultFramePeriodNs = 16742706;  // the period at kGbaFrameHz
inline constexpr std::int64_t kPacerRebaseNs = 1500000;          // lateness that rebases
// How early the sleep ends before the deadline. None: the kernel's wake-up lateness (tens of
// microseconds) is far inside the absorbed 1.5 ms, and yielding through a margin each frame
// kept a core busy for nothing.
inline constexpr std::int64_t kPacerSpinMarginNs = 0;

// Where the pacer reads time and waits; tests put a simulated clock here.
struct PacerClock {
  std::int64_t (*now_ns)(void* context);
  void (*sleep_until_ns)(void* context, std::int64_t deadline_ns);  // absolute, monotonic
  void (*yield)(void* context);
  void* context;
};

// CLOCK_MONOTONIC, clock_nanosleep with TIMER_ABSTIME, sched_yield.
PacerClock system_pacer_clock();

// Period for a rate: 1e9 / hz rounded; the console's period for 0 or a negative rate.
std::int64_t frame_period_ns(double hz);

class FramePacer {
 public:
  explicit FramePacer(double hz, PacerClock clock = system_pacer_clock());
  FramePacer(const FramePacer&) = delete;
  FramePacer& operator=(const FramePacer&) = delete;

  // After a stop or a jump in time: the next frame is due one period from now.
  void reset();
  // Blocks until the current deadline and advances it. Allocates nothing, takes no lock.
  void wait_for_next_frame();

  std::int64_t period_ns() const { return period_ns_; }
  std::int64_t next_deadline_ns() const { return next_deadline_ns_; }

 private:
  PacerClock clock_;
  std::int64_t period_ns_;
  std::int64_t next_deadline_ns_;
};

}  // namespace gbavantro
