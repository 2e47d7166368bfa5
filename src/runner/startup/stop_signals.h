// SIGINT and SIGTERM during a run end it through the normal shutdown (battery flush, dumps,
// status lines) instead of killing the process with unsaved changes. A second signal of the
// same kind takes its default action, so a wedged run can still be killed.
#pragma once

namespace gbavantro {

// The handlers are installed by the outermost instance (the run's start, before anything is
// read or a window opens) and stay for the whole run; nested instances (the run loop's) keep
// them and a stop already requested.
class StopSignals {
 public:
  StopSignals();   // the outermost installs the handlers and clears a stop request
  ~StopSignals();  // the outermost puts the previous handlers back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  bool outermost_ = false;
};

// Set by the handlers; read by the run loop, the frame hooks and the debug server's watch.
bool stop_requested();

}  // namespace gbavantro
