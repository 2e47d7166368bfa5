// The hang watchdog: notices a guest that has run for seconds without halting and without
// idle-loop progress across a VBlank, then writes one hang dump per process.
//   GBAVANTRO_HANG_WATCHDOG  on when set, non-empty and not starting with '0'
//   GBAVANTRO_HANG_SECONDS   seconds without progress (atoll; unset, 0 or negative give 4)
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/core/runtime_arm.h"

namespace gbavantro {

inline constexpr std::int64_t kDefaultHangSeconds = 4;
inline constexpr const char* kHangReason = "guest has not HALTed for several seconds \xE2\x80\x94 likely a busy-spin freeze";

// GBAVANTRO_HANG_SECONDS's rule applied to a value (null when unset).
std::int64_t hang_seconds_from_text(const char* text);

class HangWatchdog {
 public:
  using Clock = std::chrono::steady_clock;
  using NowFn = Clock::time_point (*)();

  HangWatchdog(bool on, std::int64_t seconds, std::uint64_t vblank_starts, NowFn now = &Clock::now);
  // Both switches as they stand in the environment.
  static HangWatchdog from_environment(std::uint64_t vblank_starts);

  // One yield check. True exactly once per watchdog: when the dump is due.
  bool check(bool halted, std::uint64_t vcount_spin_progress, std::uint64_t vblank_starts);

  bool on() const { return on_; }
  std::int64_t seconds() const { return seconds_; }
  bool tripped() const { return tripped_; }

 private:
  // The clock is read on every 1,048,576th check without progress only.
  static constexpr std::uint64_t kClockCheckMask = (1u << 20) - 1;
  static constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

  bool on_;
  std::int64_t seconds_;
  NowFn now_;
  Clock::time_point last_halt_;
  std::uint64_t last_vcount_spin_vblank_;
  std::uint64_t last_vcount_spin_progress_ = 0;
  std::uint64_t calls_ = 0;
  bool tripped_ = false;
};

// The watchdog step of runtime_should_yield, after its VBlank step, with the guest's halted
// flag. Reads the switches at its first call; writes the hang dump when it trips.
void hang_watchdog_check(bool halted);
// Whether the yield check must call hang_watchdog_check: set until the first call has read the
// switches, then only while the watchdog is on.
// Stored where the inline yield check of translated code reads it.
inline bool& g_hang_watchdog_wants_checks = g_runtime_watchdog_checks;

}  // namespace gbavantro
