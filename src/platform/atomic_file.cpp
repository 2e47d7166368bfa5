#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/null_device.h"

namespace gbavantro::platform {
namespace {

constexpr const char* kTempInfix = ".tmp.";
constexpr const char* kTempPattern = "XXXXXX";  // mkstemp's six replaced characters
constexpr std::size_t kTempUniqueLength = 6;
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kDefaultUmask = 022;
constexpr mode_t kPermissionBits = 07777;

bool fail(AtomicWriteFailure& failure, AtomicWriteStage stage, const char* what, const std::string& path, int err) {
  failure.stage = stage;
  failure.error_number = err;
  failure.path = path;
  failure.message = std::string(what) + " " + path + ": " + (err != 0 ? std::strerror(err) : "not a regular file");
  return false;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself durable; failure here does not undo a completed write.
void sync_folder(const std::string& path) {
  int fd = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// mkstemp makes its file 0600; a save the player copies around should come out as a plain open()
// would have made it. The umask is read where the kernel reports it, since umask() can only be
// read by changing it, which would race with other threads creating files.
mode_t process_umask() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return kDefaultUmask;
  char line[256];
  mode_t mask = kDefaultUmask;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "Umask:", 6) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
      break;
    }
  }
  std::fclose(f);
  return mask & kPermissionBits;
}

// A resolved target must be missing (the write creates it) or a regular file; its mode comes back
// in *mode when it exists.
bool check_target(const std::string& target, mode_t* mode, bool* exists, AtomicWriteFailure& failure) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(failure, AtomicWriteStage::check, "cannot check", target, errno);
    *exists = false;
    return true;
  }
  if (!S_ISREG(st.st_mode)) return fail(failure, AtomicWriteStage::not_regular, "cannot replace", target, 0);
  *exists = true;
  *mode = st.st_mode & kPermissionBits;
  return true;
}

// Fills the temporary file through a stream and closes it, flushed to disk; fd is closed in
// every case.
bool write_temporary(int fd, const std::string& temp, const StreamFill& fill, mode_t mode,
                     AtomicWriteFailure& failure) {
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(failure, AtomicWriteStage::write, "cannot set the mode of", temp, err);
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    return fail(failure, AtomicWriteStage::write, "cannot write", temp, err);
  }
  errno = 0;
  const bool filled = fill(f) && std::fflush(f) == 0 && !std::ferror(f);
  if (!filled) {
    const int err = errno != 0 ? errno : EIO;
    std::fclose(f);
    return fail(failure, AtomicWriteStage::write, "cannot write", temp, err);
  }
  if (::fsync(::fileno(f)) != 0) {
    const int err = errno;
    std::fclose(f);
    return fail(failure, AtomicWriteStage::write, "cannot flush", temp, err);
  }
  if (std::fclose(f) != 0) return fail(failure, AtomicWriteStage::write, "cannot close", temp, errno);
  return true;
}

// The null-device name refused, then symbolic links followed to the target a write lands on.
bool checked_target(std::string_view path_view, std::string* target, AtomicWriteFailure& failure) {
  // "NUL" is how settings say "no file". Here it would have to be either a file of that name or
  // a write that reports success and keeps nothing; it is neither, so it is refused.
  if (is_null_device_name(path_view)) {
    failure = {AtomicWriteStage::not_regular, 0, std::string(path_view),
               "cannot write " + std::string(path_view) + ": the null-device name is not a file"};
    return false;
  }
  std::string reason;
  if (!resolve_write_target(path_view, target, &reason)) {
    failure = {AtomicWriteStage::check, ELOOP, std::string(path_view), reason};
    return false;
  }
  return true;
}

// The writer's temporary file beside target: target + ".tmp." + six unique characters. On
// failure -1, with errno set and *temp left as the pattern.
int create_temporary(const std::string& target, std::string* temp) {
  const std::string pattern = target + kTempInfix + kTempPattern;
  *temp = pattern;  // mkostemp fills in the unique part, also on its way to a failure
  const int fd = ::mkostemp(temp->data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    *temp = pattern;
    errno = err;
  }
  return fd;
}

// What every replacement starts with: the target's checks, then its temporary file beside it,
// with the mode the finished file is to have. -1 with failure set when one of them fails.
int open_replacement(std::string_view path, std::string* target, std::string* temp, mode_t* mode,
                     AtomicWriteFailure& failure) {
  if (!checked_target(path, target, failure)) return -1;
  bool exists = false;
  if (!check_target(*target, mode, &exists, failure)) return -1;
  if (!exists) *mode = kNewFileMode & ~process_umask();
  const int fd = create_temporary(*target, temp);
  if (fd < 0) fail(failure, AtomicWriteStage::create, "cannot create", *temp, errno);
  return fd;
}

bool is_temporary_of(const std::string& name, const std::string& entry) {
  const std::string prefix = name + kTempInfix;
  return entry.size() == prefix.size() + kTempUniqueLength && entry.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes, AtomicWriteFailure& failure) {
  return write_file_atomic_streamed(
      path,
      // Whole images go to the descriptor as they are, in as few writes as the kernel takes,
      // rather than copied through the stream's buffer in pieces; nothing is buffered yet.
      [bytes](std::FILE* f) { return write_all(::fileno(f), bytes.data(), bytes.size()); },
      failure);
}

bool write_file_atomic_streamed(std::string_view path_view, const StreamFill& fill, AtomicWriteFailure& failure) {
  std::string target;
  std::string temp;
  mode_t mode = 0;
  const int fd = open_replacement(path_view, &target, &temp, &mode, failure);
  if (fd < 0) return false;
  if (!write_temporary(fd, temp, fill, mode, failure)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(failure, AtomicWriteStage::replace, "cannot replace", target, err);
  }
  sync_folder(target);
  return true;
}

bool write_file_atomic_streamed(std::string_view path, const StreamFill& fill, std::string* error) {
  AtomicWriteFailure failure;
  if (write_file_atomic_streamed(path, fill, failure)) return true;
  if (error) *error = failure.message;
  return false;
}

bool write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error) {
  AtomicWriteFailure failure;
  if (write_file_atomic(path, bytes, failure)) return true;
  if (error) *error = failure.message;
  return false;
}

bool write_file_atomic(std::string_view path, std::string_view text, std::string* error) {
  return write_file_atomic(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

bool check_atomic_write(std::string_view path, std::string* error) {
  if (is_null_device_name(path)) return true;
  std::string target;
  if (!resolve_write_target(path, &target, error)) return false;
  // A stream is never replaced: its temporary file would land in /dev or /proc.
  if (named_descriptor(target) >= 0) {
    if (error) *error = "cannot replace " + target + ": not a regular file";
    return false;
  }
  std::string temp;
  const int fd = create_temporary(target, &temp);
  if (fd < 0) {
    if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(temp.c_str());
  return true;
}

bool begin_replace(std::string_view path, PendingReplace* pending, AtomicWriteFailure& failure) {
  std::string target;
  std::string temp;
  mode_t mode = 0;
  const int fd = open_replacement(path, &target, &temp, &mode, failure);
  if (fd < 0) return false;
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(failure, AtomicWriteStage::write, "cannot set the mode of", temp, err);
  }
  *pending = PendingReplace{fd, temp, target};
  return true;
}

bool commit_replace(PendingReplace& pending, AtomicWriteFailure& failure) {
  const int fd = std::exchange(pending.fd, -1);
  if (fd < 0) return fail(failure, AtomicWriteStage::write, "cannot write", pending.temp, EBADF);
  const char* what = ::fsync(fd) != 0 ? "cannot flush" : nullptr;
  int err = what != nullptr ? errno : 0;
  if (::close(fd) != 0 && what == nullptr) {
    what = "cannot close";
    err = errno;
  }
  if (what != nullptr) {
    ::unlink(pending.temp.c_str());
    return fail(failure, AtomicWriteStage::write, what, pending.temp, err);
  }
  if (std::rename(pending.temp.c_str(), pending.target.c_str()) != 0) {
    err = errno;
    ::unlink(pending.temp.c_str());
    return fail(failure, AtomicWriteStage::replace, "cannot replace", pending.target, err);
  }
  sync_folder(pending.target);
  return true;
}

void abandon_replace(PendingReplace& pending) {
  const int fd = std::exchange(pending.fd, -1);
  if (fd < 0) return;
  ::close(fd);
  ::unlink(pending.temp.c_str());
}

std::size_t remove_stale_temporaries(std::string_view path) {
  std::string target;
  if (is_null_device_name(path) || !resolve_write_target(path, &target, nullptr)) return 0;
  const std::string folder = folder_of(target);
  const std::string name = name_of(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_temporary_of(name, entry->d_name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::size_t removed = 0;
  for (const std::string& entry : stale) {
    const std::string full = folder + "/" + entry;
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace gbavantro::platform
