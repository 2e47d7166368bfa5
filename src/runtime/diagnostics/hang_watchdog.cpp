/*
 * Decides when a guest has stopped making progress and asks for the dump. A yield check either
 * renews the time of last progress, on a halt or on idle-loop skips seen with a new VBlank, or
 * lets it age towards the limit. The process-wide entry keeps one watchdog in a function-local
 * static, built at the first call.
 */
#include "runtime/diagnostics/hang_watchdog.h"

#include <cstdlib>

#include "platform/env_switch.h"
#include "runtime/diagnostics/hang_dump.h"
#include "runtime/machine/idle_elision.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro {

std::int64_t hang_seconds_from_text(const char* text) {
  const long long parsed = text != nullptr ? std::atoll(text) : 0;
  return parsed > 0 ? parsed : kDefaultHangSeconds;
}

HangWatchdog::HangWatchdog(bool on, std::int64_t seconds, std::uint64_t vblank_starts, NowFn now)
    : on_(on), seconds_(seconds), now_(now), last_halt_(now()), last_vcount_spin_vblank_(vblank_starts) {}

HangWatchdog HangWatchdog::from_environment(std::uint64_t vblank_starts) {
  const bool on = env::is_on("GBAVANTRO_HANG_WATCHDOG", env::Rule::kOnWhenSet);
  std::int64_t seconds = kDefaultHangSeconds;
  if (on) {
    const auto v = env::value("GBAVANTRO_HANG_SECONDS");
    seconds = hang_seconds_from_text(v ? v->c_str() : nullptr);
  }
  return HangWatchdog(on, seconds, vblank_starts);
}

bool HangWatchdog::check(bool halted, std::uint64_t vcount_spin_progress, std::uint64_t vblank_starts) {
  if (!on_) return false;
  if (halted) {
    last_halt_ = now_();
    return false;
  }
  // A polling loop that the idle elision skips never halts, yet it is waiting, not stuck: its
  // skips across a new VBlank count as progress.
  if (vcount_spin_progress != last_vcount_spin_progress_ && vblank_starts != last_vcount_spin_vblank_) {
    // The two values are stored only together. Built at VBlank 10, skips seen during 10 stay
    // pending and count at the first check that sees 11.
    last_vcount_spin_progress_ = vcount_spin_progress;
    last_vcount_spin_vblank_ = vblank_starts;
    last_halt_ = now_();
    return false;
  }
  if (tripped_) return false;
  if ((++calls_ & kClockCheckMask) != 0) return false;
  const auto stalled = std::chrono::duration_cast<std::chrono::nanoseconds>(now_() - last_halt_).count();
  // The division drops the fraction: with a limit of 4, 3.9 seconds give 3 and wait, 4.0 seconds
  // trip.
  if (stalled / kNanosPerSecond < seconds_) return false;
  tripped_ = true;
  return true;
}

void hang_watchdog_check(bool halted) {
  static HangWatchdog watchdog = [] {
    HangWatchdog w = HangWatchdog::from_environment(g_runtime_vblank_starts);
    // With the watchdog off this clears the flag, so the yield check stops calling.
    g_hang_watchdog_wants_checks = w.on();
    return w;
  }();
  if (!watchdog.on()) return;
  if (watchdog.check(halted, g_vcount_spin_progress, g_runtime_vblank_starts)) dump_hang_state(kHangReason);
}

}  // namespace gbavantro
