/*
 * Paces a loop through the four function pointers of a PacerClock, which default to the Linux
 * monotonic clock. The constructor or reset sets the first deadline one period ahead; each
 * wait_for_next_frame then sleeps, yields and moves the deadline on from the old one, so wake-up
 * lateness does not add up.
 */
#include "host/frame_pacer.h"

#include <sched.h>
#include <time.h>


namespace gbavantro {
namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

std::int64_t monotonic_now(void*) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void monotonic_sleep_until(void*, std::int64_t deadline_ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline_ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadline_ns % kNsPerSecond);
  // A signal (SIGINT, SIGTERM) cuts the sleep short; the yield loop finishes the wait.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

void yield_thread(void*) { sched_yield(); }

}  // namespace

PacerClock system_pacer_clock() { return PacerClock{monotonic_now, monotonic_sleep_until, yield_thread, nullptr}; }

std::int64_t frame_period_ns(double hz) {
  // Written as a negation so that NaN takes the default period too.
  if (!(hz > 0)) return kDefaultFramePeriodNs;
  return static_cast<std::int64_t>(1e9 / hz + 0.5);
}

FramePacer::FramePacer(double hz, PacerClock clock)
    : clock_(clock), period_ns_(frame_period_ns(hz)), next_deadline_ns_(clock.now_ns(clock.context) + period_ns_) {}

void FramePacer::reset() { next_deadline_ns_ = clock_.now_ns(clock_.context) + period_ns_; }

void FramePacer::wait_for_next_frame() {
  std::int64_t now = clock_.now_ns(clock_.context);
  if (next_deadline_ns_ + period_ns_ < now) {  // more than a whole frame late: no catch-up
    next_deadline_ns_ = now + period_ns_;
    return;
  }
  if (next_deadline_ns_ - now > kPacerSpinMarginNs) {
    clock_.sleep_until_ns(clock_.context, next_deadline_ns_ - kPacerSpinMarginNs);
  }
  while (clock_.now_ns(clock_.context) < next_deadline_ns_) clock_.yield(clock_.context);
  now = clock_.now_ns(clock_.context);
  // With the deadline at 100 ms and a 16.74 ms period, waking at 101 ms gives 116.74 as if on
  // time; waking at 102 ms gives 118.74, counted from now.
  next_deadline_ns_ = now > next_deadline_ns_ + kPacerRebaseNs ? now + period_ns_ : next_deadline_ns_ + period_ns_;
}

}  // namespace gbavantro
