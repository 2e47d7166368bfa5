// Runs one state probe as a child process in a fresh folder and collects what it printed: the
// "eq." items the runs must agree on and the "info." items a test only reads.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace gbavantro::testing {

struct ProbeRun {
  int exit_code = -1;  // -1: the probe did not start or did not exit normally
  std::map<std::string, std::string> state;  // "eq.<item>" lines, by item
  std::map<std::string, std::string> info;   // "info.<item>" lines, by item
  std::string output;                        // everything the probe printed, for failure messages
};

// probe: path of the probe executable; args: the game runner's options after the program path
// (a "--save" into the run's folder is added); env: extra "NAME=value" entries.
ProbeRun run_probe(const std::string& probe, const std::vector<std::string>& args,
                   const std::vector<std::string>& env);

}  // namespace gbavantro::testing
