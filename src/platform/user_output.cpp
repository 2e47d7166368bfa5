#include "platform/user_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/waiting_stream.h"
#include "platform/write_target.h"

namespace gbavantro::platform {
namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr int kFirstSpareDescriptor = 3;  // a copy never lands on a standard stream

bool fail(AtomicWriteFailure& failure, AtomicWriteStage stage, std::string_view path, const std::string& why,
          int err = 0) {
  failure.stage = stage;
  failure.error_number = err;
  failure.path = std::string(path);
  failure.message = "cannot write " + std::string(path) + ": " + why;
  return false;
}

bool fail_errno(AtomicWriteFailure& failure, AtomicWriteStage stage, std::string_view path, int err) {
  return fail(failure, stage, path, write_failure_reason(err), err);
}

// Writes wait for a slow reader, never past a stop of the process (platform/waiting_stream.h).
std::FILE* stream_of(int fd, std::string_view path, AtomicWriteFailure& failure) {
  std::FILE* f = open_waiting_stream(fd, true);
  if (f == nullptr) fail_errno(failure, AtomicWriteStage::create, path, errno);
  return f;
}

// A descriptor of ours: the standard streams as the program's own FILE objects (one buffer, so
// the report lands between the lines printed before and after it), any other one through a copy
// that shares its place in the file.
std::FILE* descriptor_stream(const WriteTarget& target, std::string_view path, AtomicWriteFailure& failure) {
  if (target.descriptor == ::fileno(stdout)) return stdout;
  if (target.descriptor == ::fileno(stderr)) return stderr;
  const int fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, kFirstSpareDescriptor);
  if (fd < 0) {
    fail_errno(failure, AtomicWriteStage::create, path, errno);
    return nullptr;
  }
  return stream_of(fd, path, failure);
}

// A device or FIFO opened as it is: never created, never truncated. The open does not wait for a
// FIFO's reader (none there: ENXIO at once); the writes then wait for it as the waiting stream
// does. The descriptor stays non-blocking: its open file is ours alone.
std::FILE* device_stream(const WriteTarget& target, std::string_view path, AtomicWriteFailure& failure) {
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (target.kind == WriteTargetKind::fifo && err == ENXIO) {
      fail(failure, AtomicWriteStage::not_regular, path, "no reader on the FIFO", err);
    } else {
      fail_errno(failure, AtomicWriteStage::create, path, err);
    }
    return nullptr;
  }
  struct stat st {};
  const bool same_kind = ::fstat(fd, &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
  if (!same_kind) {
    ::close(fd);
    fail(failure, AtomicWriteStage::not_regular, path, "changed while it was being opened");
    return nullptr;
  }
  return stream_of(fd, path, failure);
}

// A regular file kept open: truncated and written where it is. Something put at the target after
// the check must not hold the open either: a FIFO without a reader fails at once in the
// non-blocking open, and anything not regular is refused after.
std::FILE* regular_stream(const WriteTarget& target, std::string_view path, AtomicWriteFailure& failure) {
  const int fd =
      ::open(target.path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
  if (fd < 0) {
    fail_errno(failure, AtomicWriteStage::create, path, errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(failure, AtomicWriteStage::not_regular, path, "changed while it was being opened");
    return nullptr;
  }
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    const int err = errno;
    ::close(fd);
    fail_errno(failure, AtomicWriteStage::create, path, err);
    return nullptr;
  }
  return stream_of(fd, path, failure);
}

std::FILE* open_in_place(const WriteTarget& target, std::string_view path, AtomicWriteFailure& failure) {
  switch (target.kind) {
    case WriteTargetKind::descriptor: return descriptor_stream(target, path, failure);
    case WriteTargetKind::device:
    case WriteTargetKind::fifo: return device_stream(target, path, failure);
    case WriteTargetKind::file: return regular_stream(target, path, failure);
    case WriteTargetKind::refused: break;
  }
  failure = {AtomicWriteStage::not_regular, 0, std::string(path), target.reason};
  return nullptr;
}

bool write_in_place(const WriteTarget& target, std::string_view path, const StreamFill& fill,
                    AtomicWriteFailure& failure) {
  // What was printed before the report comes before it, whichever descriptor they share.
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* f = open_in_place(target, path, failure);
  if (f == nullptr) return false;
  errno = 0;
  bool written = fill(f) && std::fflush(f) == 0 && !std::ferror(f);
  int err = errno != 0 ? errno : EIO;
  if (!close_user_output(f) && written) {
    written = false;
    err = errno != 0 ? errno : EIO;
  }
  return written || fail_errno(failure, AtomicWriteStage::write, path, err);
}

}  // namespace

bool write_user_output(std::string_view path, const StreamFill& fill, AtomicWriteFailure& failure) {
  const WriteTarget target = find_write_target(path);
  if (target.kind == WriteTargetKind::file) return write_file_atomic_streamed(path, fill, failure);
  return write_in_place(target, path, fill, failure);
}

bool write_user_output(std::string_view path, const StreamFill& fill, std::string* error) {
  AtomicWriteFailure failure;
  if (write_user_output(path, fill, failure)) return true;
  if (error) *error = failure.message;
  return false;
}

bool write_user_output(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error) {
  const WriteTarget target = find_write_target(path);
  // A whole image goes to a regular file's temporary file as it is, not through a stream.
  if (target.kind == WriteTargetKind::file) return write_file_atomic(path, bytes, error);
  AtomicWriteFailure failure;
  const auto fill = [bytes](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); };
  if (write_in_place(target, path, fill, failure)) return true;
  if (error) *error = failure.message;
  return false;
}

bool write_user_output(std::string_view path, std::string_view text, std::string* error) {
  return write_user_output(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

std::FILE* open_user_output(std::string_view path, std::string* error) {
  AtomicWriteFailure failure;
  std::FILE* f = open_in_place(find_write_target(path), path, failure);
  if (f == nullptr && error) *error = failure.message;
  return f;
}

bool close_user_output(std::FILE* file) {
  if (file == nullptr) return true;
  if (file == stdout || file == stderr) return std::fflush(file) == 0 && !std::ferror(file);
  const bool clean = !std::ferror(file);
  return std::fclose(file) == 0 && clean;
}

}  // namespace gbavantro::platform
