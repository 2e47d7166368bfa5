// One run of the game: start-up, the run loop of the chosen mode, shutdown.
#pragma once

#include "runner/config/launch_description.h"

namespace gbavantro {

// The whole life of one run; its result is the process exit code (0, or 1 after a start-up
// failure or a failed final battery flush). argv[0] is the program path.
int run_game(int argc, char** argv, const RunOptions& options);

}  // namespace gbavantro
