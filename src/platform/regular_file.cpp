#include "platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace gbavantro::platform {
namespace {

bool fail(ReadFailure* failure, ReadStatus status, std::string reason) {
  if (failure != nullptr) {
    failure->status = status;
    failure->reason = std::move(reason);
  }
  return false;
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The size of an open regular file.
bool descriptor_size(int fd, std::uint64_t* size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

template <typename Buffer>
bool read_whole(const std::string& path, std::uint64_t max_size, Buffer* out, ReadFailure* failure) {
  FdCloser file{open_regular_file(path, failure)};
  if (file.fd < 0) return false;
  std::uint64_t size = 0;
  if (!descriptor_size(file.fd, &size)) return fail(failure, ReadStatus::read_failed, std::strerror(errno));
  if (size > max_size) {
    if (failure != nullptr) failure->size = size;
    return fail(failure, ReadStatus::too_large, "larger than " + std::to_string(max_size) + " bytes");
  }
  try {
    out->assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return fail(failure, ReadStatus::read_failed, std::strerror(ENOMEM));
  } catch (const std::length_error&) {
    return fail(failure, ReadStatus::read_failed, std::strerror(ENOMEM));
  }
  std::size_t done = 0;
  while (done < out->size()) {
    const ssize_t got = ::read(file.fd, out->data() + done, out->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(failure, ReadStatus::read_failed, std::strerror(errno));
    if (got == 0) return fail(failure, ReadStatus::read_failed, "file shrank while being read");
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

int open_regular_file(const std::string& path, ReadFailure* failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    fail(failure, ReadStatus::open_failed, std::strerror(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int saved = errno;
    ::close(fd);
    fail(failure, ReadStatus::read_failed, std::strerror(saved));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(failure, ReadStatus::not_regular, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file");
    return -1;
  }
  // Regular files never block; reads go on in the ordinary blocking mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool regular_file_size(const std::string& path, std::uint64_t* size, ReadFailure* failure) {
  FdCloser file{open_regular_file(path, failure)};
  if (file.fd < 0) return false;
  if (!descriptor_size(file.fd, size)) return fail(failure, ReadStatus::read_failed, std::strerror(errno));
  return true;
}

bool read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                       ReadFailure* failure) {
  return read_whole(path, max_size, bytes, failure);
}

bool read_regular_text(const std::string& path, std::uint64_t max_size, std::string* text, ReadFailure* failure) {
  return read_whole(path, max_size, text, failure);
}

}  // namespace gbavantro::platform
