// SIGINT and SIGTERM during a run end it through the normal shutdown (battery flush, dumps,
// status lines) instead of killing the process with unsaved changes. Once installed the handlers
// stay until the process exits, for every signal that follows: one that arrives while the run is
// being torn down, or after it, only sets the flag again and never cuts the end short. A run that
// must be killed is killed with SIGKILL.
#pragma once

namespace gbavantro {

// The handlers are installed by the outermost instance (the run's start, before anything is
// read or a window opens); nested instances (the run loop's) keep a stop already requested. No
// instance takes the handlers away again.
class StopSignals {
 public:
  StopSignals();  // the outermost installs the handlers (once a process) and clears a stop request
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Set by the handlers; read by the run loop, the frame hooks and the debug server's watch.
bool stop_requested();

}  // namespace gbavantro
