#include "runner/startup/stop_signals.h"

#include <csignal>

#include "platform/stop_flag.h"

namespace gbavantro {
namespace {

struct sigaction g_previous_int {};
struct sigaction g_previous_term {};
// Instances alive; touched only by the thread that runs the game.
int g_depth = 0;

extern "C" void on_stop_signal(int) { platform::request_stop(); }

}  // namespace

StopSignals::StopSignals() {
  outermost_ = g_depth++ == 0;
  if (!outermost_) return;
  platform::clear_stop();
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

bool stop_requested() { return platform::stop_requested(); }

}  // namespace gbavantro
