// The test host: the game runner with a launch description of the tests' own, so end-to-end
// tests can reach the callbacks this program's description leaves out.
#pragma once

#include <string>

#include "runner/config/launch_description.h"

namespace gbavantro::test_host {

struct HostOptions {
  bool touch_provider = false;
  std::string touch_log;  // every TouchFrameInput, one block per frame; empty: no log
};

// The touch provider: A is pressed while any drained pointer lies in the view.
void install_touch_provider(RunOptions& options, const HostOptions& host);

// The run-service options (rewind, resize and view policy, suspend resume, frame log,
// diagnostics, solar) at argv[i]: how many arguments it took, 0 when it is not one of them.
//   --rewind SECONDS, --rewind-interval FRAMES, --resize WxH (maximum view), --view-policy
//   keep|anchor-top|none, --resume-suspend, --frame-log PATH (every GameFrameInfo and the
//   margins callback), --lifecycle FRAME:terminating|background (pushed from the frame
//   callback; a background is followed by a foreground), --diagnostics JSON|silent,
//   --solar LEVEL
int parse_service_option(int argc, char** argv, int i, RunOptions* options);

}  // namespace gbavantro::test_host
