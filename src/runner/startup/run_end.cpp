#include "runner/startup/run_end.h"

#include "runner/loop/frame_limit.h"
#include "runner/startup/game_session.h"
#include "runner/startup/stop_signals.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_hooks.h"

namespace gbavantro {
namespace {

// The run the check belongs to; one run at a time on the guest thread.
GameSession* g_watched = nullptr;

bool boundary_check() {
  GameSession* const s = g_watched;
  if (s == nullptr) return false;
  const std::uint64_t ran = s->ppu->frame_count - s->start_frame;  // unsigned on purpose
  if (!s->args.window && frame_limit_reached(s->args.frames, ran)) s->quit = true;
  return s->quit || stop_requested();
}

}  // namespace

RunEndWatch::RunEndWatch(GameSession& s) {
  g_watched = &s;
  runtime_set_frame_boundary_check(boundary_check);
}

RunEndWatch::~RunEndWatch() {
  runtime_set_frame_boundary_check(nullptr);
  g_watched = nullptr;
}

bool run_must_end(const GameSession& s) { return s.quit || stop_requested() || runtime_guest_fault_pending(); }

}  // namespace gbavantro
