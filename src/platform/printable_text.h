// Text from outside (a path, a line of a file the user or another program wrote) as a message
// shows it on a terminal. A control character in a file name or a remembered-path file would
// otherwise reach the terminal raw: ESC sequences retitle it, move the cursor or clear the
// screen, and a NUL cuts a C string short so the reason after it is lost. Every message that
// echoes such text passes it through here.
#pragma once

#include <string>
#include <string_view>

namespace gbavantro::platform {

// The text with every control character (C0, DEL, and C1 whether written as one byte or as
// UTF-8) and every byte that is not part of well-formed UTF-8 written as "\xNN" (two lower-case
// hex digits per byte). Printable ASCII, well-formed UTF-8 and the backslash stay as they are.
std::string printable(std::string_view text);

// The same for a whole message that may run over several lines of its own: its line feeds
// stay, everything else as printable().
std::string printable_message(std::string_view text);

}  // namespace gbavantro::platform
