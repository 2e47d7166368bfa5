/*
 * Builds a closure that tries a request line on the touch commands, then on an optional game
 * callback whose reply is collected through a byte sink.
 */
#include "runner/services/command_hook.h"

#include "host/touch/touch_tcp_command.h"
#include "runner/config/launch_description.h"

namespace gbavantro {
namespace {

void append_to_text(void* sink, const char* bytes, std::size_t length) {
  static_cast<std::string*>(sink)->append(bytes, length);
}

}  // namespace

std::function<bool(const std::string&, std::string&)> make_command_hook(const RunOptions& options) {
  const auto game_command = options.game_tcp_command;
  return [game_command](const std::string& line, std::string& reply) {
    if (touch_tcp_command(line, reply)) return true;
    if (game_command == nullptr) return false;
    std::string text;
    // Zero means the line was not handled, so whatever the callback appended to text is dropped.
    if (game_command(line.c_str(), append_to_text, &text) == 0) return false;
    reply = std::move(text);
    return true;
  };
}

}  // namespace gbavantro
