// The process entry's decisions before any file is read: which arguments the game runner gets,
// whether this is a developer run, whether the launcher path is taken, and the environment a
// player's run starts from.
#pragma once

#include <string>
#include <vector>

namespace gbavantro {

inline constexpr const char* kUsageLine = "VelocariaVantro [--bios <path>] [--rom <path>] [--launcher] [--dev]";

struct EntryPlan {
  bool help = false;      // "--help" or exactly "-h" anywhere: print the usage, exit 0
  bool developer = false; // "--dev" anywhere (dropped from the list)
  // The launcher road: "--launcher" given, or nothing left but the program path and
  // "--no-launcher" (the boot glue decides whether the launcher shows and drops both switches).
  bool launcher = false;
  // Program path first, every "--dev" removed; off the launcher road "--launcher" and
  // "--no-launcher" are removed too.
  std::vector<std::string> args;
};

EntryPlan plan_entry(int argc, char** argv);

// Outside developer runs: the overlay compiler off, the miss report and coverage file to the
// null device, run diagnostics off; each only where the variable is not set at all (an empty
// value is the user's choice and stays).
void preset_player_switches();

// Launcher runs work in the executable's folder, so the launcher's files and "saves" live
// beside it. Developer runs take the overlay compiler from "host-compiler.txt" there; other runs
// never replay recorded input.
void configure_host_launch(bool launcher, bool dev);

}  // namespace gbavantro
