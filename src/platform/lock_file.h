// An advisory lock (flock) held through a small file of its own, for as long as the object
// lives. The guarded file itself cannot carry the lock: an atomic write renames a new file over
// it, and a lock on the old one would guard nothing for the next opener. The lock file is never
// renamed; it is removed when the lock is released, while still held, and a taker checks that
// the file it locked is still the one at the path, so a release racing a new taker never leaves
// two holders.
#pragma once

#include <string>

namespace gbavantro::platform {

class LockFile {
 public:
  enum class Result { acquired, busy, failed };

  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Creates path when missing and takes the lock without waiting. busy: another holder has it.
  // failed: the file cannot be made or locked, with the reason in *error.
  Result acquire(const std::string& path, std::string* error);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace gbavantro::platform
