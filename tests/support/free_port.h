// A loopback TCP port for a server under test.
#pragma once

namespace gbavantro::testing {

// A port nobody listens on right now: bound to port 0 once, then released (0 when no socket
// could be bound).
int free_loopback_port();

}  // namespace gbavantro::testing
