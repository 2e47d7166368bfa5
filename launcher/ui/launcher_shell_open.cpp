// The launcher's one door to the desktop's opener: the open-in-shell hook of the compatibility
// layer (folders and files) and web links. Either way xdg-open is started through posix_spawnp
// with the path or address as its one argument: no shell reads it.
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "launcher/ui/launcher_imgui_compat.h"
#include "platform/child_signals.h"

extern char** environ;

namespace vui {

namespace {

constexpr const char* kOpener = "xdg-open";

// The opener may stay as long as the program it starts, so it is reaped on a thread of its own
// and never waited for on the frame loop.
void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool xdg_open(const char* path) {
  const pid_t pid = spawn_opener(path);
  if (pid < 0) return false;
  reap_in_background(pid);
  return true;
}

OpenInShellFn g_open_in_shell = xdg_open;

bool starts_ignoring_case(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Spaces and control characters have no place in an address: one would let the opener read the
// address as something else.
bool plain_address(const char* url) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(url); *p != 0; ++p)
    if (*p <= 0x20 || *p == 0x7F) return false;
  return true;
}

}  // namespace

pid_t spawn_opener(const char* argument) {
  if (argument == nullptr || argument[0] == '\0') return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(argument), nullptr};
  const gbavantro::platform::ChildSignalDefaults signals;
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, kOpener, &actions, signals.get(), argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    std::fprintf(stderr, "[vui] posix_spawnp %s failed (%d)\n", kOpener, rc);
    return -1;
  }
  return pid;
}

void set_open_in_shell(OpenInShellFn fn) { g_open_in_shell = fn; }

bool open_in_shell(const char* path) {
  if (g_open_in_shell == nullptr || path == nullptr || path[0] == '\0') return false;
  return g_open_in_shell(path);
}

bool is_web_address(const char* url) {
  if (url == nullptr || !plain_address(url)) return false;
  const char* rest = nullptr;
  if (starts_ignoring_case(url, "https://"))
    rest = url + 8;
  else if (starts_ignoring_case(url, "http://"))
    rest = url + 7;
  return rest != nullptr && rest[0] != '\0' && rest[0] != '/';
}

pid_t spawn_web_opener(const char* url) { return is_web_address(url) ? spawn_opener(url) : -1; }

bool open_web_address(const char* url) {
  const pid_t pid = spawn_web_opener(url);
  if (pid < 0) return false;
  reap_in_background(pid);
  return true;
}

}  // namespace vui
