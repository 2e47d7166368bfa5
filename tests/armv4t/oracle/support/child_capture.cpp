/*
 * Finds a program on the search path and runs it under a time limit, collecting its standard
 * output through a pipe. run_captured spawns the child, polls and reads until end of file or the
 * deadline, then kills it if it is late and reaps it. A failed pipe or spawn returns early with
 * error set and started not set to true.
 */
#include "armv4t/oracle/support/child_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace armv4t::oracle {

std::string find_on_path(const std::string& name) {
  // PATH is the process's search path, not one of the project's switches.
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::istringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry conventionally means the current directory; it is not searched here.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ChildOutput run_captured(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit) {
  ChildOutput result;
  std::vector<std::string> argv_storage{program};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  // These pointers refer into argv_storage, which must not grow or change from here on.
  std::vector<char*> argv;
  for (std::string& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // An empty environment: QEMU_* variables of the caller (a CPU model, a strace switch) must
  // not change what the oracle runs.
  char* envp[] = {nullptr};

  int fds[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that adddup2 puts on
  // standard output stays open. The parent must also close its write end after spawning, or read
  // would never report end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.error = std::string("pipe2: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    // posix_spawn returns the error number instead of setting errno.
    result.error = std::string("posix_spawn: ") + std::strerror(rc);
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::uint8_t buffer[4096];
  for (;;) {
    // Recomputed on each pass, so the limit covers the whole run and not each wait. Less than a
    // millisecond left rounds to zero and counts as a timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      result.timed_out = ready == 0;
      break;
    }
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.out.insert(result.out.end(), buffer, buffer + n);
  }
  ::close(fds[0]);
  // The kill must precede waitpid, which would otherwise block on a child that is still running.
  if (result.timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exit_status at its initial value, as does a timeout.
  if (!result.timed_out && WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace armv4t::oracle
