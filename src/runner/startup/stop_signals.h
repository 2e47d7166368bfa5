// SIGINT and SIGTERM during a run end it through the normal shutdown (battery flush, dumps,
// status lines) instead of killing the process with unsaved changes. A second signal of the
// same kind takes its default action, so a wedged run can still be killed.
#pragma once

namespace gbavantro {

class StopSignals {
 public:
  StopSignals();   // installs the handlers and clears a stop request
  ~StopSignals();  // puts the previous handlers back
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// Set by the handlers; read by the run loop and the frame hooks.
bool stop_requested();

}  // namespace gbavantro
