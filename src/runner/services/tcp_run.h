// The debug-server run ("--tcp <port>"): no window and no frame presentation; the main thread
// serves the debug protocol while a worker thread runs the guest on command.
#pragma once

namespace gbavantro {

struct GameSession;

// From the end of start-up to the exit code: 0 when the server ended in order, the final battery
// flush succeeded and the guest did not fault, else 1.
int run_debug_server_mode(GameSession& session);

}  // namespace gbavantro
