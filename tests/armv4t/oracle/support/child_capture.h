// Runs a child process from an argument vector (never through a shell) with an empty
// environment and a time limit, and collects its standard output. Standard error passes
// through to the test's own, where a failing child's complaint is most useful.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace armv4t::oracle {

struct ChildOutput {
  bool started = false;
  bool timed_out = false;
  int exit_status = -1;  // -1 unless the child exited normally
  std::vector<std::uint8_t> out;
  std::string error;     // why the child could not be started
};

// The first executable file called `name` in the folders of PATH; empty when there is none.
std::string find_on_path(const std::string& name);

ChildOutput run_captured(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit);

}  // namespace armv4t::oracle
