/*
 * Runs a probe program in a temporary folder, with its stdout and stderr sent to one file, waits
 * for it to end, then reads the file back and sorts its lines into the result's maps by prefix. A
 * probe that fails to start or is killed by a signal keeps exit_code at -1, and whatever text it
 * left is still parsed.
 */
#include "tools/gen/equivalence/support/probe_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace gbavantro::testing {
namespace {

constexpr const char* kOutputFile = "probe_output.txt";
constexpr const char* kSaveFile = "cart.sav";

// Splits "<prefix><item>=<value>" lines into the map; other lines are left alone.
void collect(const std::string& line, const std::string& prefix, std::map<std::string, std::string>* into) {
  if (line.rfind(prefix, 0) != 0) return;
  // The first '=' ends the item, so a value may hold more of them: "eq.cpsr=0000001f" gives "cpsr"
  // and "0000001f".
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return;
  (*into)[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
}

}  // namespace

ProbeRun run_probe(const std::string& probe, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
  TempDir dir;
  std::vector<std::string> argv_strings = {probe};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  argv_strings.insert(argv_strings.end(), {"--save", kSaveFile});
  std::vector<char*> argv;
  // These pointers reach into argv_strings, which must not change until the spawn.
  for (std::string& a : argv_strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The caller's entries go first, so a lookup that stops at the first match prefers them to
  // inherited ones.
  std::vector<std::string> env_strings = env;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in order in the child: the folder change must precede the open, whose path is
  // relative.
  posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, kOutputFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ProbeRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);

  std::ifstream in(dir.path() / kOutputFile);
  std::stringstream text;
  text << in.rdbuf();
  run.output = text.str();
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    collect(line, "eq.", &run.state);
    collect(line, "info.", &run.info);
  }
  return run;
}

}  // namespace gbavantro::testing
