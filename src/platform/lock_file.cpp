#include "platform/lock_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gbavantro::platform {
namespace {

// A holder removing the file between our open and our lock sends us round again; more rounds
// than this mean something keeps replacing the file.
constexpr int kMaxAttempts = 16;
constexpr mode_t kLockFileMode = 0644;

bool fail(std::string* error, const std::string& text, int err) {
  if (error) *error = text + ": " + std::strerror(err);
  return false;
}

bool same_file(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

LockFile::Result LockFile::acquire(const std::string& path, std::string* error) {
  release();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) {
      fail(error, "cannot open lock file " + path, errno);
      return Result::failed;
    }
    int rc = 0;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) return Result::busy;
      fail(error, "cannot lock " + path, err);
      return Result::failed;
    }
    if (same_file(fd, path)) {
      fd_ = fd;
      path_ = path;
      return Result::acquired;
    }
    ::close(fd);  // the holder released and removed it in between: take the new one
  }
  fail(error, "cannot lock " + path, EAGAIN);
  return Result::failed;
}

void LockFile::release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still held: a waiting taker then sees a different file
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace gbavantro::platform
