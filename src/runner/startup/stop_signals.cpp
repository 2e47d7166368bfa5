#include "runner/startup/stop_signals.h"

#include <atomic>
#include <csignal>

namespace gbavantro {
namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

struct sigaction g_previous_int {};
struct sigaction g_previous_term {};
// Instances alive; touched only by the thread that runs the game.
int g_depth = 0;

extern "C" void on_stop_signal(int) { g_stop.store(true, std::memory_order_relaxed); }

}  // namespace

StopSignals::StopSignals() {
  outermost_ = g_depth++ == 0;
  if (!outermost_) return;
  g_stop.store(false, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
}

StopSignals::~StopSignals() {
  --g_depth;
  if (!outermost_) return;
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
}

bool stop_requested() { return g_stop.load(std::memory_order_relaxed); }

}  // namespace gbavantro
