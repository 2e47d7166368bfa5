// The request hook shared by "--tcp" and observe runs: touch commands first, then the launch
// description's game command, then (by returning false) the debug server's own commands.
#pragma once

#include <functional>
#include <string>

namespace gbavantro {

struct RunOptions;

std::function<bool(const std::string& line, std::string& reply)> make_command_hook(const RunOptions& options);

}  // namespace gbavantro
