// Reports a run leaves for developers and tools: the exit reports named by environment
// variables, and the session diagnostics snapshot written at exit and on suspend.
#pragma once

#include <cstdint>

namespace gbavantro {

struct GameSession;

// After the overlay loader shut down and before the runtime does.
void write_exit_reports(const GameSession& s);

// reason: "exit", "background" or "terminating". Only for games with a touch provider or a
// diagnostics callback, and only with GBAVANTRO_SESSION_DIAGNOSTICS on.
void write_session_diagnostics(const GameSession& s, const char* reason, std::uint64_t frame);

}  // namespace gbavantro
