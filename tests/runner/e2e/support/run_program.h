// Runs the game executable as a subprocess in a folder of the test's own, without a desktop
// (so no picker can ever wait for an answer), and collects its exit code and output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gbavantro::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ProgramRun {
  std::filesystem::path exe;
  std::vector<std::string> args;  // without the program path
  std::filesystem::path folder;   // working folder; stdout.txt and stderr.txt land here
  std::vector<std::pair<std::string, std::string>> env;  // added to the test's environment
  std::function<void(pid_t pid, const std::filesystem::path& stdout_path)> while_running;
  // As root, the program runs as the unprivileged user (support/unprivileged.h), in a folder
  // handed to it; otherwise as the test's own user.
  bool without_root = false;
};

ProgramResult run_program(const ProgramRun& run);

// A private copy of the game that plays the demo translated (build/VelocariaVantro, unless the
// build translates other images) in folder: the runner remembers paths beside its
// executable, and tests leave nothing outside their own folder.
std::filesystem::path copy_game_executable(const std::filesystem::path& folder);

}  // namespace gbavantro::testing
