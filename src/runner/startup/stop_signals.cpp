#include "runner/startup/stop_signals.h"

#include <csignal>
#include <initializer_list>

#include "platform/stop_flag.h"

namespace gbavantro {
namespace {

// Instances alive; touched only by the thread that runs the game.
int g_depth = 0;
bool g_installed = false;

extern "C" void on_stop_signal(int) { platform::request_stop(); }

}  // namespace

void install_stop_signals() {
  if (g_installed) return;
  g_installed = true;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // Not one-shot: a second signal must not kill the run's end either. Restarted calls are fine:
  // every wait that could outlast a stop looks at the flag itself (platform/waiting_stream.h).
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

StopSignals::StopSignals() {
  if (g_depth++ != 0 || g_installed) return;  // installed by the process entry: a stop since then is kept
  platform::clear_stop();
  install_stop_signals();
}

StopSignals::~StopSignals() { --g_depth; }

bool stop_requested() { return platform::stop_requested(); }

}  // namespace gbavantro
