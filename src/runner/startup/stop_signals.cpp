#include "runner/startup/stop_signals.h"

#include <csignal>

#include "platform/stop_flag.h"

namespace gbavantro {
namespace {

// Instances alive; touched only by the thread that runs the game.
int g_depth = 0;
bool g_installed = false;

extern "C" void on_stop_signal(int) { platform::request_stop(); }

}  // namespace

StopSignals::StopSignals() {
  if (g_depth++ != 0) return;
  platform::clear_stop();
  if (g_installed) return;
  g_installed = true;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // not one-shot: a second signal must not kill the run's end either
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals() { --g_depth; }

bool stop_requested() { return platform::stop_requested(); }

}  // namespace gbavantro
