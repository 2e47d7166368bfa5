#include "runner/e2e/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/unprivileged.h"

namespace gbavantro::testing {
namespace {

// The program starts as from a shell, whatever the test inherited: a test run in the background
// of a script, or by a runner that ignores SIGINT, passes the ignored signal on through fork and
// exec, and SDL then leaves it ignored, so a test's SIGINT would never reach the launcher.
void default_signals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

ProgramResult run_program(const ProgramRun& run) {
  const std::filesystem::path out_path = run.folder / "stdout.txt";
  const std::filesystem::path err_path = run.folder / "stderr.txt";
  std::vector<std::string> argv_text{run.exe.string()};
  argv_text.insert(argv_text.end(), run.args.begin(), run.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    default_signals();
    if (chdir(run.folder.c_str()) != 0) _exit(126);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
    if (run.without_root && running_as_root() && !become_unprivileged_user()) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramResult result;
  if (pid < 0) return result;
  if (run.while_running) run.while_running(pid, out_path);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

std::filesystem::path copy_game_executable(const std::filesystem::path& folder) {
  const std::filesystem::path target = folder / "VelocariaVantro";
  std::filesystem::copy_file(std::filesystem::path(GBAVANTRO_DEMO_GAME_DIR) / "VelocariaVantro", target,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);
  return target;
}

}  // namespace gbavantro::testing
