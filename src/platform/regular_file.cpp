/*
 * Opens files, checks on the open descriptor that they are regular, and reads them up to the size
 * found at the open. The openers stack, from open_regular_file through the size-limited one to
 * read_whole, and callers that do not pass the descriptor on hold it in FdCloser. Failures travel
 * up as false or -1 plus an optional ReadFailure, which is_missing and is_misplaced then sort. The
 * set of reports already made is the state kept between calls.
 */
#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/printable_text.h"

namespace gbavantro::platform {
namespace {

// Returns false so a caller can record and return in one statement. It leaves size and
// error_number alone, so callers may set them before or after.
bool fail(ReadFailure* failure, ReadStatus status, std::string reason) {
  if (failure != nullptr) {
    failure->status = status;
    failure->reason = std::move(reason);
  }
  return false;
}

template <typename Buffer>
bool read_whole(const std::string& path, std::uint64_t max_size, Buffer* out, ReadFailure* failure) {
  std::uint64_t size = 0;
  const FdCloser file{open_regular_file_within(path, max_size, &size, failure)};
  if (file.fd < 0) return false;
  try {
    // Under a very large limit the file's size may still be more than memory can hold; the two
    // handlers turn that into an ordinary failure.
    out->assign(static_cast<std::size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return fail(failure, ReadStatus::read_failed, std::strerror(ENOMEM));
  } catch (const std::length_error&) {
    return fail(failure, ReadStatus::read_failed, std::strerror(ENOMEM));
  }
  return read_exactly(file.fd, out->data(), size, failure);
}

}  // namespace

FdCloser::~FdCloser() {
  if (fd >= 0) ::close(fd);
}

int open_regular_file(const std::string& path, ReadFailure* failure, std::uint64_t* size) {
  // O_NONBLOCK lets a FIFO open at once so the type check can refuse it; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // errno is copied first because building the reason string may change it.
    const int saved = errno;
    fail(failure, ReadStatus::open_failed, std::strerror(saved));
    if (failure != nullptr) failure->error_number = saved;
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
  if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

bool regular_file_size(const std::string& path, std::uint64_t* size, ReadFailure* failure) {
  const FdCloser file{open_regular_file(path, failure, size)};
  return file.fd >= 0;
}

bool regular_file_opens(const std::string& path) {
  FdCloser file{open_regular_file(path, nullptr)};
  return file.fd >= 0;
}

int open_regular_file_within(const std::string& path, std::uint64_t max_size, std::uint64_t* size,
                             ReadFailure* failure) {
  const int fd = open_regular_file(path, failure, size);
  if (fd < 0) return -1;
  // size must not be null here, unlike in open_regular_file. A file of exactly max_size bytes
  // passes.
  if (*size > max_size) {
    ::close(fd);
    if (failure != nullptr) failure->size = *size;
    fail(failure, ReadStatus::too_large, "larger than " + std::to_string(max_size) + " bytes");
    return -1;
  }
  return fd;
}

bool read_exactly(int fd, void* out, std::uint64_t size, ReadFailure* failure, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(out);
  std::uint64_t done = 0;
  while (done < size) {
    // pread leaves the descriptor's own position alone, so a short read resumes by arithmetic: 60
    // bytes got of 100 leads to a call for 40 at offset + 60.
    const ssize_t got =
        ::pread(fd, bytes + done, static_cast<std::size_t>(size - done), static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(failure, ReadStatus::read_failed, std::strerror(errno));
    if (got == 0) return fail(failure, ReadStatus::read_failed, "file shrank while being read");
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool is_missing(const ReadFailure& failure) {
  return failure.status == ReadStatus::open_failed &&
         (failure.error_number == ENOENT || failure.error_number == ENOTDIR);
}

bool is_misplaced(const ReadFailure& failure) {
  return failure.status == ReadStatus::not_regular || failure.status == ReadStatus::too_large;
}

bool first_report_of(const std::string& path, std::string_view kind) {
  static std::mutex mutex;
  static std::set<std::string> reported;
  // One file under several spellings ("rom.cfg" and "<folder>/rom.cfg") is one file.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::string key(kind);
  // The NUL keeps kind and path apart within one key. Normalising works on the text alone, so
  // "a/../rom.cfg" and "rom.cfg" share a key but links are not followed.
  key += '\0';
  key += ec ? path : absolute.lexically_normal().string();
  const std::lock_guard<std::mutex> lock(mutex);
  return reported.insert(std::move(key)).second;
}

void report_misplaced(const char* prefix, const std::string& path, const ReadFailure& failure) {
  // The failure is tested first, so a missing file does not use up the one report for a folder
  // found there later.
  if (!is_misplaced(failure) || !first_report_of(path, "misplaced")) return;
  std::fprintf(stderr, "%s %s not read: %s\n", prefix, printable(path).c_str(), failure.reason.c_str());
  std::fflush(stderr);
}

bool read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                       ReadFailure* failure) {
  return read_whole(path, max_size, bytes, failure);
}

bool read_regular_text(const std::string& path, std::uint64_t max_size, std::string* text, ReadFailure* failure) {
  return read_whole(path, max_size, text, failure);
}

TextRead read_outside_text(const char* prefix, const std::string& path, std::uint64_t max_size, std::string* text) {
  ReadFailure failure;
  if (read_regular_text(path, max_size, text, &failure)) return TextRead::read;
  // A read that failed part way leaves a full-sized buffer behind, so it is emptied.
  text->clear();
  if (is_missing(failure)) return TextRead::missing;
  report_misplaced(prefix, path, failure);
  return TextRead::refused;
}

std::string read_outside_first_line(const char* prefix, const std::string& path) {
  std::string text;
  if (read_outside_text(prefix, path, kMaxTextFileSize, &text) != TextRead::read) return {};
  // Without a line feed, find gives npos and the minimum keeps the whole text. "a.gba\r\nnote"
  // becomes "a.gba\r", then loses the carriage return.
  text.resize(std::min(text.size(), text.find('\n')));
  while (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

}  // namespace gbavantro::platform
