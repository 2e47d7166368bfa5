// SIGINT, SIGTERM and SIGHUP (the terminal the game was started from closes) during a run end it
// through the normal shutdown (battery flush, dumps, status lines) instead of killing the process
// with unsaved changes. Once installed the handlers
// stay until the process exits, for every signal that follows: one that arrives while the run is
// being torn down, or after it, only sets the flag again and never cuts the end short. A run that
// must be killed is killed with SIGKILL.
#pragma once

namespace gbavantro {

// The process entry installs the handlers before anything else: a stop at any moment of the
// start-up is kept until the run looks at it. Once a process; later calls do nothing.
void install_stop_signals();

// Without the process entry, the handlers are installed by the outermost instance (the run's start, before anything is
// read or a window opens); nested instances (the run loop's) keep a stop already requested. No
// instance takes the handlers away again.
class StopSignals {
 public:
  StopSignals();  // the outermost installs the handlers when nothing has yet
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Set by the handlers; read by the run loop, the frame hooks and the debug server's watch.
bool stop_requested();

}  // namespace gbavantro
