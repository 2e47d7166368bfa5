// Waiting, with a hang guard, for a child process the test started.
#pragma once

#include <sys/types.h>

#include <chrono>

namespace gbavantro::testing {

// Waits for the child to end (leaving it to be reaped); false, with the child killed, when it
// has not ended within limit.
bool ended_within(pid_t pid, std::chrono::milliseconds limit);

}  // namespace gbavantro::testing
