// The test host: the game runner with a launch description of the tests' own, so end-to-end
// tests can reach the callbacks this program's description leaves out.
#pragma once

#include <string>

#include "runner/launch_description.h"

namespace gbavantro::test_host {

struct HostOptions {
  bool touch_provider = false;
  std::string touch_log;  // every TouchFrameInput, one block per frame; empty: no log
};

// The touch provider: A is pressed while any drained pointer lies in the view.
void install_touch_provider(RunOptions& options, const HostOptions& host);

}  // namespace gbavantro::test_host
