// A stop asked of the whole process (SIGINT, SIGTERM or SIGHUP): set from the signal
// handler, read by every wait that could otherwise outlast it, down to a desktop dialog that the
// start-up is waiting on.
#pragma once

namespace gbavantro::platform {

void request_stop();  // async-signal-safe
void clear_stop();
bool stop_requested();

}  // namespace gbavantro::platform
