// Runs one compiler as a child process: started by posix_spawnp with an argument vector (never
// through a shell), in its own process group, in a given folder, with standard input from the
// null device and standard output and error in a log file, under a time limit.
#pragma once

#include <string>
#include <vector>

namespace gbavantro {

// The time limit of one compiler run, in milliseconds: GBAVANTRO_HEAL_COMPILE_TIMEOUT_MS (a
// plain value, read at every run) or 60,000.
unsigned overlay_compile_time_limit_ms();

// Runs argv (argv[0] looked up on PATH unless `program` names the file to run) with work_dir as
// its working folder. Returns the exit code (128 + n for a child ended by signal n), or -1 when
// the process could not start or was killed at the time limit; then *error says which.
int run_process(const std::vector<std::string>& argv, const std::string& program, const std::string& work_dir,
                const std::string& log_path, std::string* error);

}  // namespace gbavantro
