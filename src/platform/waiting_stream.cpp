#include "platform/waiting_stream.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "platform/stop_flag.h"

namespace gbavantro::platform {
namespace {

constexpr int kWaitSliceMs = 50;
// A write of at most PIPE_BUF bytes to a pipe that poll called writable goes through whole
// without waiting, even on a descriptor whose blocking mode is shared with the shell.
constexpr std::size_t kPipeChunk = PIPE_BUF;

struct Sink {
  int fd = -1;
  bool owned = false;
  bool regular = false;  // a regular file never makes a write wait for a reader
  std::FILE* before = nullptr;  // stdout or stderr, flushed before each write to fd 1 or 2
  int error = 0;                // the first failure; every later write fails with it
};

// 0 when all went, else the reason.
int write_regular(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int write_waiting(int fd, const char* data, std::size_t size) {
  int waited_since_stop_ms = 0;
  while (size > 0) {
    pollfd ready_fd{fd, POLLOUT, 0};
    const int ready = ::poll(&ready_fd, 1, kWaitSliceMs);
    if (ready < 0 && errno != EINTR) return errno;
    if (ready <= 0) {
      // An interrupted poll counts as a whole slice: a burst of signals only ends the wait sooner.
      if (stop_requested() && (waited_since_stop_ms += kWaitSliceMs) >= kStopWriteGraceMs) return EINTR;
      continue;
    }
    const ssize_t n = ::write(fd, data, std::min(size, kPipeChunk));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return errno;  // EPIPE once the reader has gone (SIGPIPE is ignored)
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

ssize_t sink_write(void* cookie, const char* data, std::size_t size) {
  Sink& sink = *static_cast<Sink*>(cookie);
  if (sink.error == 0) {
    if (sink.before != nullptr) std::fflush(sink.before);
    sink.error = sink.regular ? write_regular(sink.fd, data, size) : write_waiting(sink.fd, data, size);
  }
  if (sink.error != 0) {
    errno = sink.error;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int sink_close(void* cookie) {
  Sink* sink = static_cast<Sink*>(cookie);
  const int result = sink->owned ? ::close(sink->fd) : 0;
  delete sink;
  return result;
}

}  // namespace

std::FILE* open_waiting_stream(int fd, bool owned) {
  struct stat st {};
  Sink* sink = ::fstat(fd, &st) == 0 ? new (std::nothrow) Sink{} : nullptr;
  if (sink == nullptr) {
    const int err = errno != 0 ? errno : ENOMEM;
    if (owned) ::close(fd);
    errno = err;
    return nullptr;
  }
  sink->fd = fd;
  sink->owned = owned;
  sink->regular = S_ISREG(st.st_mode);
  if (fd == STDOUT_FILENO) sink->before = stdout;
  if (fd == STDERR_FILENO) sink->before = stderr;
  std::FILE* stream = ::fopencookie(sink, "w", cookie_io_functions_t{nullptr, sink_write, nullptr, sink_close});
  if (stream == nullptr) {
    const int err = errno;
    sink_close(sink);
    errno = err;
  }
  return stream;
}

std::string write_failure_reason(int err) {
  return err == EINTR ? "the reader took nothing before the stop" : std::strerror(err);
}

}  // namespace gbavantro::platform
