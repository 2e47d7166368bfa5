#include "runner/startup/run_end.h"

#include <limits>

#include "runner/loop/frame_limit.h"
#include "runner/startup/game_session.h"
#include "runner/startup/stop_signals.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// The run the check belongs to; one run at a time on the guest thread.
GameSession* g_watched = nullptr;

bool headless_frame_limit(const GameSession& s) { return !s.args.window && s.args.frames >= 0; }

// A state's frame counter may stand anywhere: a limit that would pass the counter's end sets
// no ceiling (the count check itself wraps, see boundary_check).
std::uint64_t last_frame_of_limit(const GameSession& s) {
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  const auto frames = static_cast<std::uint64_t>(s.args.frames);
  return s.start_frame > kNone - frames ? kNone : s.start_frame + frames;
}

FrameBoundary boundary_check() {
  GameSession* const s = g_watched;
  if (s == nullptr) return FrameBoundary::kGoOn;
  const std::uint64_t ran = s->ppu->frame_count - s->start_frame;  // unsigned on purpose
  if (headless_frame_limit(*s) && frame_limit_reached(s->args.frames, ran)) s->quit = true;
  return s->quit || stop_requested() ? FrameBoundary::kEndRun : FrameBoundary::kGoOn;
}

}  // namespace

RunEndWatch::RunEndWatch(GameSession& s) {
  g_watched = &s;
  runtime_set_frame_boundary_check(boundary_check);
  if (headless_frame_limit(s)) runtime_set_device_frame_ceiling(last_frame_of_limit(s));
}

RunEndWatch::~RunEndWatch() {
  runtime_set_device_frame_ceiling(std::numeric_limits<std::uint64_t>::max());
  runtime_set_frame_boundary_check(nullptr);
  g_watched = nullptr;
}

bool run_must_end(const GameSession& s) { return s.quit || stop_requested() || runtime_guest_fault_pending(); }

}  // namespace gbavantro
