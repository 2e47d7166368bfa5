// Spawn attributes for a child process: the program ignores SIGPIPE (a write to a pipe whose
// reader has gone fails as a write), and a child gets the default action back, as from a shell.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace gbavantro::platform {

class ChildSignalDefaults {
 public:
  ChildSignalDefaults() {
    posix_spawnattr_init(&attr_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF);
  }
  ~ChildSignalDefaults() { posix_spawnattr_destroy(&attr_); }
  ChildSignalDefaults(const ChildSignalDefaults&) = delete;
  ChildSignalDefaults& operator=(const ChildSignalDefaults&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

}  // namespace gbavantro::platform
