#include "platform/zenity_picker.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/env_switch.h"

extern char** environ;

namespace gbavantro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kZenity = "zenity";
constexpr std::size_t kMaxOutputBytes = 64 * 1024;  // far beyond any path; the rest is drained
constexpr std::size_t kReadChunk = 4096;
constexpr long kReapPollNs = 10'000'000;  // 10 ms between checks for a child that closed stdout

// zenity lists patterns separated by blanks; "*.*" of the Windows lists means every file,
// also those without a dot.
std::string zenity_patterns(const std::string& patterns) {
  std::string out;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    if (one == "*.*") one = "*";
    if (!one.empty()) {
      if (!out.empty()) out += ' ';
      out += one;
    }
    start = end + 1;
  }
  return out;
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000));
}

// Reads the child's standard output until it closes or the deadline passes. False on timeout.
bool read_until_closed(int fd, Clock::time_point deadline, std::string* out) {
  char buffer[kReadChunk];
  for (;;) {
    const int wait_ms = remaining_ms(deadline);
    if (wait_ms == 0) return false;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, wait_ms);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (n == 0) return true;
    const std::size_t room = kMaxOutputBytes - std::min(kMaxOutputBytes, out->size());
    out->append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
}

// Collects the child; past the deadline it is killed first. The exit status, or -1.
int reap(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, kReapPollNs};
    ::nanosleep(&pause, nullptr);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

bool non_empty(const char* name) {
  const std::optional<std::string> value = env::value(name);  // plain value
  return value && !value->empty();
}

}  // namespace

bool desktop_display_available() { return non_empty("DISPLAY") || non_empty("WAYLAND_DISPLAY"); }

std::vector<std::string> ZenityFilePicker::arguments(const std::string& title,
                                                     const std::vector<DialogFilterEntry>& filters) {
  return arguments(ZenityMode::open_file, title, filters);
}

std::vector<std::string> ZenityFilePicker::arguments(ZenityMode mode, const std::string& title,
                                                     const std::vector<DialogFilterEntry>& filters) {
  std::vector<std::string> args{"--file-selection"};
  if (mode == ZenityMode::save_file) args.push_back("--save");
  if (mode == ZenityMode::folder) args.push_back("--directory");
  args.push_back("--title=" + title);
  if (mode == ZenityMode::folder) return args;
  for (const DialogFilterEntry& filter : filters) {
    args.push_back("--file-filter=" + filter.description + " | " + zenity_patterns(filter.patterns));
  }
  return args;
}

bool ZenityFilePicker::available() {
  if (!desktop_display_available()) return false;
  const std::optional<std::string> path = env::value("PATH");  // plain value
  if (!path) return false;
  std::size_t start = 0;
  while (start <= path->size()) {
    std::size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    const std::string folder = end > start ? path->substr(start, end - start) : std::string(".");
    const std::string candidate = folder + "/" + kZenity;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

ZenityFilePicker::ChildResult ZenityFilePicker::spawn(const std::vector<std::string>& arguments) const {
  ChildResult result;
  std::vector<std::string> args = arguments;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kZenity));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return result;

  // The child answers on its standard output; its input is nothing and its GTK chatter is
  // dropped so it cannot mix into the caller's own diagnostics.
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, kZenity, &spawn.actions, nullptr, argv.data(), environ);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return result;
  }
  result.started = true;
  const Clock::time_point deadline = Clock::now() + time_limit_;
  const bool closed = read_until_closed(pipe_fds[0], deadline, &result.output);
  ::close(pipe_fds[0]);
  result.exit_code = reap(pid, closed ? deadline : Clock::now());
  if (!closed) result.exit_code = -1;
  return result;
}

ZenityOutcome ZenityFilePicker::run(ZenityMode mode, const std::string& title,
                                    const std::vector<DialogFilterEntry>& filters) const {
  ZenityOutcome outcome;
  if (!desktop_display_available()) return outcome;
  ChildResult child = spawn(arguments(mode, title, filters));
  if (!child.started) return outcome;
  outcome.kind = ZenityOutcome::Kind::cancelled;
  if (child.exit_code != 0) return outcome;
  if (!child.output.empty() && child.output.back() == '\n') child.output.pop_back();
  if (child.output.empty()) return outcome;
  outcome.kind = ZenityOutcome::Kind::chosen;
  outcome.path = std::move(child.output);
  return outcome;
}

std::optional<std::string> ZenityFilePicker::pick(const std::string& title,
                                                  const std::vector<DialogFilterEntry>& filters) const {
  ZenityOutcome outcome = run(ZenityMode::open_file, title, filters);
  if (outcome.kind != ZenityOutcome::Kind::chosen) return std::nullopt;
  return std::move(outcome.path);
}

bool ZenityFilePicker::warn(const std::string& title, const std::string& text) const {
  if (!desktop_display_available()) return false;
  return spawn({"--warning", "--no-markup", "--title=" + title, "--text=" + text}).started;
}

}  // namespace gbavantro
