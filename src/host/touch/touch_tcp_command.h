// The touch commands of the debug protocol: reports of the touch hub, single pointer events
// and gestures injected at once, and timed scripts the hub plays frame by frame. The game
// runner's command hook offers every request line here first.
#pragma once

#include <string>

namespace gbavantro {

// False, the reply untouched, when the line is not a touch command (it does not parse, is not
// an object, or its "cmd" is no touch command); true with the reply replaced otherwise, errors
// included. Runs on the debug-protocol thread; the hub locks for itself.
bool touch_tcp_command(const std::string& line, std::string& reply);

}  // namespace gbavantro
