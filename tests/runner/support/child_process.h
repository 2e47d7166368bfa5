// Runs one of our executables as a child with extra environment variables and collects its
// standard output and exit code.
#pragma once

#include <string>
#include <vector>

namespace gbavantro::testing {

struct ChildResult {
  int exit_code = -1;
  std::string out;
};

// env entries are "NAME=value" and are added to (or replace) the test's own environment.
ChildResult run_child(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& working_dir);

}  // namespace gbavantro::testing
