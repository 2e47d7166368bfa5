// Runs an executable of the build as a subprocess, in a folder of the caller's choosing, with
// extra environment variables, and hands back its exit status and everything it printed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bridge_test {

struct SpawnResult {
  int status = -1;  // exit code; -1 when it could not start or did not exit normally
  std::string output;  // stdout and stderr together
};

SpawnResult spawn_capture(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                          const std::filesystem::path& folder);

// The value of "key=value" on a line of its own, or "" when absent.
std::string output_value(const std::string& output, const std::string& key);

}  // namespace bridge_test
