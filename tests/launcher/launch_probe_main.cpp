// The game's process entry with the game runner replaced: compiled with src/runner/main.cpp, it
// takes the launcher road exactly as the game does and prints the argument vector the runner
// would get, one element per line.
#include <cstdio>

#include "runner/startup/runtime.h"

namespace gbavantro {

int run_game(int argc, char** argv, const RunOptions& /*options*/) {
  for (int i = 0; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}

}  // namespace gbavantro
