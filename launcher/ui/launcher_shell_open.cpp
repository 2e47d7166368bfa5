// The open-in-shell hook of the compatibility layer: xdg-open as a child process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "launcher/ui/launcher_imgui_compat.h"

extern char** environ;

namespace vui {

namespace {

constexpr const char* kOpener = "xdg-open";

// The path is one argument of xdg-open: nothing in it is read by a shell. The opener may stay
// as long as the file manager it starts, so it is reaped on a thread of its own and never waited
// for on the frame loop.
bool xdg_open(const char* path) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(path), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, kOpener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "[vui] posix_spawnp %s failed (%d)\n", kOpener, rc);
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

OpenInShellFn g_open_in_shell = xdg_open;

}  // namespace

void set_open_in_shell(OpenInShellFn fn) { g_open_in_shell = fn; }

bool open_in_shell(const char* path) {
  if (g_open_in_shell == nullptr || path == nullptr || path[0] == '\0') return false;
  return g_open_in_shell(path);
}

}  // namespace vui
