#include "overlay/compile/overlay_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/env_switch.h"
#include "platform/null_device.h"

extern char** environ;

namespace gbavantro {
namespace {

constexpr unsigned kDefaultTimeLimitMs = 60000;
constexpr int kFirstInheritedFd = 3;  // everything above stdin, stdout and stderr is closed
constexpr int kSignalExitBase = 128;
constexpr int kUnreadableStatus = 1 << 8;  // reads as exit code 1
constexpr auto kPollStep = std::chrono::milliseconds(5);
constexpr std::size_t kMessageBytes = 96;

using Clock = std::chrono::steady_clock;

// Sets up the child's side: own process group, default signal handling and an empty mask (the
// compiler must die from SIGKILL and may rely on SIGPIPE), the folder, and the three streams.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attr{};

  SpawnSetup(const std::string& work_dir, const std::string& log_path) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, platform::kNullDevicePath, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
    // Sockets and files of the game (the debug server's listener among them) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, kFirstInheritedFd);

    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return 1;
}

// Blocks until the child is gone or the deadline passes. A pidfd wakes us at the child's end;
// kernels without one get a short polling loop.
bool wait_until(pid_t pid, Clock::time_point deadline, int* status) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    const pid_t got = ::waitpid(pid, status, WNOHANG);
    if (got == pid) {
      ended = true;
      break;
    }
    if (got < 0 && errno != EINTR) {
      *status = kUnreadableStatus;  // reaped elsewhere: its exit code cannot be read
      ended = true;
      break;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    if (pidfd >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left) + 1);
    } else {
      std::this_thread::sleep_for(kPollStep);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

}  // namespace

unsigned overlay_compile_time_limit_ms() {
  const auto value = env::integer("GBAVANTRO_HEAL_COMPILE_TIMEOUT_MS");
  if (!value || *value <= 0 || *value > static_cast<std::int64_t>(UINT32_MAX)) return kDefaultTimeLimitMs;
  return static_cast<unsigned>(*value);
}

int run_process(const std::vector<std::string>& argv, const std::string& program, const std::string& work_dir,
                const std::string& log_path, std::string* error) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const unsigned limit_ms = overlay_compile_time_limit_ms();
  SpawnSetup setup(work_dir, log_path);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attr, args.data(), environ);
  if (rc != 0) {
    if (error != nullptr) {
      char text[kMessageBytes];
      std::snprintf(text, sizeof text, "posix_spawn(compiler) failed: %d", rc);
      *error = text;
    }
    return -1;
  }
  int status = 0;
  if (wait_until(pid, Clock::now() + std::chrono::milliseconds(limit_ms), &status)) return exit_code(status);

  // The whole group: g++ runs cc1plus, as and ld as children of its own.
  ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (error != nullptr) {
    char text[kMessageBytes];
    std::snprintf(text, sizeof text, "time limit of %u ms passed; compiler killed", limit_ms);
    *error = text;
  }
  return -1;
}

}  // namespace gbavantro
