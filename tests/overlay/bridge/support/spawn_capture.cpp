/*
 * Starts a child with posix_spawn, waits for it and reads its output back from a file in the given
 * folder. Because the output goes to a file and not a pipe, a talkative child cannot block on a
 * full pipe while the parent waits.
 */
#include "overlay/bridge/support/spawn_capture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace bridge_test {

SpawnResult spawn_capture(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                          const std::filesystem::path& folder) {
  std::vector<std::string> arg_strings = args;
  std::vector<char*> argv;
  for (std::string& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Extra variables come before the inherited ones, so a lookup that takes the first match sees
  // the override.
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  // Pointers are taken after env_strings is complete, because growing the vector may move its
  // strings.
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::filesystem::path out_path = folder / "spawn_output.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Sharing one open file keeps a single write offset, so neither stream overwrites the other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  SpawnResult result;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out_path);
  std::stringstream text;
  text << in.rdbuf();
  result.output = text.str();
  return result;
}

std::string output_value(const std::string& output, const std::string& key) {
  std::istringstream lines(output);
  const std::string prefix = key + "=";
  for (std::string line; std::getline(lines, line);) {
    // Matches at the start of the line: for key "cycles", "cycles=42" gives 42 and
    // "total_cycles=42" is passed over.
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return "";
}

}  // namespace bridge_test
