// Makes every file write of this process fail while it lives, for root as well (a read-only
// folder stops only other users): writes past a few bytes hit the file-size limit and fail with
// EFBIG instead of raising SIGXFSZ. Files opened for reading are unaffected. Standard error goes
// to a pipe meanwhile (a capture file would hit the limit too); finish() returns what came.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace gbavantro_seam {

class FailingWrites {
 public:
  FailingWrites() {
    std::fflush(stderr);
    if (::pipe(pipe_) == 0) {
      saved_stderr_ = ::dup(STDERR_FILENO);
      ::dup2(pipe_[1], STDERR_FILENO);
    }
    ::getrlimit(RLIMIT_FSIZE, &saved_limit_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved_limit_;
    tight.rlim_cur = kBytesAllowed;
    ::setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FailingWrites() { finish(); }
  FailingWrites(const FailingWrites&) = delete;
  FailingWrites& operator=(const FailingWrites&) = delete;

  // Ends the failing writes and returns what reached standard error (the pipe holds far more
  // than the few lines the glue prints).
  std::string finish() {
    if (finished_) return text_;
    finished_ = true;
    ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
    ::signal(SIGXFSZ, old_handler_);
    std::fflush(stderr);
    if (saved_stderr_ >= 0) {
      ::dup2(saved_stderr_, STDERR_FILENO);
      ::close(saved_stderr_);
      ::close(pipe_[1]);
      char chunk[512];
      ssize_t n = 0;
      while ((n = ::read(pipe_[0], chunk, sizeof chunk)) > 0) text_.append(chunk, static_cast<std::size_t>(n));
      ::close(pipe_[0]);
    }
    return text_;
  }

 private:
  static constexpr rlim_t kBytesAllowed = 4;  // shorter than anything the glue writes
  rlimit saved_limit_{};
  sighandler_t old_handler_ = SIG_DFL;
  int pipe_[2] = {-1, -1};
  int saved_stderr_ = -1;
  bool finished_ = false;
  std::string text_;
};

}  // namespace gbavantro_seam
