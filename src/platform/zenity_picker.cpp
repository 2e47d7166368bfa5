#include "platform/zenity_picker.h"
#include "platform/child_signals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
#include "platform/stop_flag.h"

extern char** environ;

namespace gbavantro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kZenity = "zenity";
constexpr std::size_t kMaxOutputBytes = 64 * 1024;  // far beyond any path; the rest is drained
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMaxErrorBytes = 4096;        // enough for the line that says why
constexpr std::size_t kMaxReasonChars = 200;
constexpr int kMaxPendingReads = 64;  // per look at the pipe: 256 KiB, far beyond any chatter
constexpr long kReapPollNs = 10'000'000;  // 10 ms between checks for a child that closed stdout
// How often a wait on the dialog looks whether the process was asked to stop (a signal also
// wakes it at once, unless it arrives between two looks).
constexpr int kStopPollMs = 100;
// zenity answers 1 both for Cancel and when GTK cannot reach the display; only its standard
// error tells them apart.
constexpr const char* kNoDisplay = "cannot open display";
constexpr int kCancelStatus = 1;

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

// Appends one read of fd to *out, keeping at most limit bytes (the rest is drained). False at
// the end of the stream or on an error.
bool read_some(int fd, std::string* out, std::size_t limit) {
  char buffer[kReadChunk];
  ssize_t n = 0;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  const std::size_t room = limit - std::min(limit, out->size());
  out->append(buffer, std::min(room, static_cast<std::size_t>(n)));
  return true;
}

enum class Wait { closed, timed_out, stopped };

// Reads the child's standard output until it closes, the deadline passes or the process is asked
// to stop, and its standard error alongside (so that a chatty child never fills that pipe and
// stalls).
Wait read_until_closed(int out_fd, int err_fd, Clock::time_point deadline, std::string* out, std::string* errors) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  for (;;) {
    if (platform::stop_requested()) return Wait::stopped;
    const int wait_ms = remaining_ms(deadline);
    if (wait_ms == 0) return Wait::timed_out;
    const int ready = ::poll(fds, 2, std::min(wait_ms, kStopPollMs));
    if (ready < 0 && errno != EINTR) return Wait::timed_out;
    if (ready <= 0) continue;
    if (fds[1].revents != 0 && !read_some(err_fd, errors, kMaxErrorBytes)) fds[1].fd = -1;  // poll skips it now
    if (fds[0].revents != 0 && !read_some(out_fd, out, kMaxOutputBytes)) return Wait::closed;
  }
}

// What the child has written to its standard error so far, without waiting: nothing waits for
// that pipe's end, which a process it started may hold open.
void read_what_is_there(int fd, std::string* errors) {
  pollfd pfd{fd, POLLIN, 0};
  for (int i = 0; i < kMaxPendingReads && ::poll(&pfd, 1, 0) > 0 && read_some(fd, errors, kMaxErrorBytes); ++i) {
  }
}

// Collects the child, reading its standard error meanwhile so that it cannot stall on a full
// pipe; past the deadline, or once the process is asked to stop, it is killed first. The wait
// status, or -1.
int reap(pid_t pid, Clock::time_point deadline, int err_fd, std::string* errors) {
  int status = 0;
  for (;;) {
    read_what_is_there(err_fd, errors);
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      read_what_is_there(err_fd, errors);
      return status;
    }
    if (done < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline || platform::stop_requested()) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, kReapPollNs};
    ::nanosleep(&pause, nullptr);
  }
}

std::string first_line(const std::string& text, std::size_t from = 0) {
  std::string line = text.substr(from, text.find('\n', from) - from);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line.substr(0, kMaxReasonChars);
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
  if (mode == ZenityMode::save_file) {
    // Choosing an existing file asks before it is replaced, as the built-in browser does.
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
  }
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

  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.spawn_error = errno;
    return result;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.spawn_error = errno;
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return result;
  }

  // The child answers on its standard output; its input is nothing. Its standard error is
  // kept, not shown: it is how a dialog that could not open differs from a cancelled one.
  SpawnActions spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&spawn.actions, err_pipe[1], STDERR_FILENO);

  const platform::ChildSignalDefaults signals;
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, kZenity, &spawn.actions, signals.get(), argv.data(), environ);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (spawned != 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    result.spawn_error = spawned;
    return result;
  }
  result.started = true;
  const Clock::time_point deadline = Clock::now() + time_limit_;
  const Wait wait = read_until_closed(out_pipe[0], err_pipe[0], deadline, &result.output, &result.errors);
  const bool closed = wait == Wait::closed;
  ::close(out_pipe[0]);
  const int status = reap(pid, closed ? deadline : Clock::now(), err_pipe[0], &result.errors);
  ::close(err_pipe[0]);
  result.timed_out = wait == Wait::timed_out;
  result.stopped = wait == Wait::stopped;
  if (closed && status >= 0 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (closed && status >= 0 && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::optional<std::string> ZenityFilePicker::failure(const ChildResult& child) {
  // A dialog left open past the time limit was shown: the person walked away, as good as Cancel.
  // A status that could not be collected says nothing either way and counts as Cancel too.
  // A dialog closed because the process is stopping was answered by nobody: Cancel as well.
  if (child.timed_out || child.stopped || child.exit_code == 0 || (child.exit_code < 0 && child.signal == 0)) {
    return std::nullopt;
  }
  if (child.signal != 0) {
    return "zenity ended by signal " + std::to_string(child.signal) + " (" + ::strsignal(child.signal) + ")";
  }
  if (child.exit_code == kCancelStatus) {
    const std::size_t at = child.errors.find(kNoDisplay);
    if (at == std::string::npos) return std::nullopt;  // Cancel (GTK's chatter aside)
    return "zenity: " + first_line(child.errors, at);
  }
  std::string reason = "zenity exited with status " + std::to_string(child.exit_code);
  const std::string said = first_line(child.errors);
  if (!said.empty()) reason += ": " + said;
  return reason;
}

ZenityOutcome ZenityFilePicker::run(ZenityMode mode, const std::string& title,
                                    const std::vector<DialogFilterEntry>& filters) const {
  ZenityOutcome outcome;
  if (!desktop_display_available()) {
    outcome.reason = "no display";
    return outcome;
  }
  ChildResult child = spawn(arguments(mode, title, filters));
  if (!child.started) {
    outcome.reason = std::string("zenity could not be started: ") + std::strerror(child.spawn_error);
    return outcome;
  }
  if (std::optional<std::string> reason = failure(child)) {
    outcome.kind = ZenityOutcome::Kind::failed;
    outcome.reason = std::move(*reason);
    return outcome;
  }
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
