/*
 * Classifies a path as a write target from its text and the metadata of what it names.
 * find_write_target drives the rest: it follows links with resolve_write_target, turns away the
 * run's own files, hands a path that names a descriptor to descriptor_target, and sorts what
 * remains by its lstat type. named_descriptor is asked at every hop and again on the final path,
 * so link following and classification agree on where a descriptor begins. A refusal comes back as
 * an ordinary WriteTarget carrying its reason.
 */
#include "platform/write_target.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/given_descriptors.h"
#include "platform/null_device.h"
#include "platform/run_files.h"

namespace gbavantro::platform {
namespace {

namespace fs = std::filesystem;

// The same limit the kernel puts on links followed while resolving one path.
constexpr int kMaxLinkHops = 40;

struct StandardStream {
  const char* path;
  int descriptor;
};
constexpr StandardStream kStandardStreams[] = {
    {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};

std::string folder_of(const std::string& path) {
  // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so joining a relative link text to
  // the result always works.
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "N" after prefix, digits only, as a descriptor number; -1 otherwise.
int number_after(std::string_view path, std::string_view prefix) {
  // The prefix alone, with no digit after it, is no descriptor.
  if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix) return -1;
  long value = 0;
  for (const char c : path.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long run of digits stops here before value can grow out of
    // range: 2147483647 passes, 2147483648 gives -1.
    if (value > INT_MAX) return -1;
  }
  return static_cast<int>(value);
}

// Works on the text alone and follows no link: "/dev/../dev/fd/3" becomes "/dev/fd/3". If the
// working folder cannot be read, the path is normalized as it stands.
std::string normal_form(std::string_view path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(fs::path(path), ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

WriteTarget refused(std::string_view path, const std::string& why) {
  WriteTarget t;
  t.kind = WriteTargetKind::refused;
  t.reason = "cannot write " + std::string(path) + ": " + why;
  return t;
}

// A descriptor is written only when the run was given it, it is open and it takes writes.
WriteTarget descriptor_target(std::string_view path, const std::string& resolved, int named) {
  // The checks below and the target use the number given_descriptor returns, not the one spelled
  // in the path.
  const int fd = given_descriptor(named);
  if (fd < 0) return refused(path, kNotGivenReason);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return refused(path, std::strerror(errno));
  // The access mode is a small field, not a set of flags, and O_RDONLY is 0 on Linux, so it has to
  // be masked and compared.
  if ((flags & O_ACCMODE) == O_RDONLY) return refused(path, "the descriptor is not open for writing");
  WriteTarget t;
  t.kind = WriteTargetKind::descriptor;
  t.path = resolved;
  t.descriptor = fd;
  return t;
}

}  // namespace

int named_descriptor(std::string_view path_view) {
  if (path_view.empty()) return -1;
  const std::string path = normal_form(path_view);
  for (const StandardStream& s : kStandardStreams) {
    if (path == s.path) return s.descriptor;
  }
  // A named string, because the list below only holds a view of it.
  const std::string own_process = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(own_process)}) {
    const int fd = number_after(path, prefix);
    if (fd >= 0) return fd;
  }
  return -1;
}

bool resolve_write_target(std::string_view path_view, std::string* resolved, std::string* error) {
  std::string current(path_view);
  for (int hops = 0;; ++hops) {
    // Comes before lstat because /dev/stdout is itself a link and would otherwise be followed to
    // the file behind it.
    if (named_descriptor(current) >= 0) break;  // written through the descriptor, never by name
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;  // the write reports the rest
    // Forty links are followed; a path that is still a link at hops 40 is the forty-first and
    // fails.
    if (hops == kMaxLinkHops) {
      if (error) *error = "cannot follow " + std::string(path_view) + ": " + std::strerror(ELOOP);
      return false;
    }
    // /proc links report size 0, hence PATH_MAX. The extra byte exposes truncation: a 3-byte text
    // gets 4 bytes, so a read that fills all 4 means the link changed after lstat.
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) {
      if (error) *error = "cannot read link " + current + ": " + std::strerror(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string link(text.data(), static_cast<std::size_t>(n));
    // A link /tmp/out holding "logs/a" leads to /tmp/logs/a.
    current = link.front() == '/' ? link : folder_of(current) + "/" + link;
  }
  *resolved = current;
  return true;
}

WriteTarget find_write_target(std::string_view path) {
  const std::string given = host_path(path);
  std::string resolved;
  std::string error;
  if (!resolve_write_target(given, &resolved, &error)) {
    // kind keeps its default, refused.
    WriteTarget t;
    t.reason = error;  // it names the path as given
    return t;
  }
  // Whatever kind of file it is, no output lands on one the run reads.
  if (const std::optional<RunFile> file = run_file_at(given)) {
    return refused(path, "it is the run's " + file->role + " (" + file->path + ")");
  }
  const int fd = named_descriptor(resolved);
  if (fd >= 0) return descriptor_target(path, resolved, fd);

  WriteTarget t;
  t.path = resolved;
  struct stat st {};
  // The links are already followed, so a link that appears here meanwhile matches no kind below
  // and is refused.
  if (::lstat(resolved.c_str(), &st) != 0) {
    // Missing: a new file. Any other failure is the atomic writer's to report, as for a save.
    t.kind = WriteTargetKind::file;
    return t;
  }
  if (S_ISREG(st.st_mode)) {
    t.kind = WriteTargetKind::file;
  } else if (S_ISCHR(st.st_mode)) {
    t.kind = WriteTargetKind::device;
  } else if (S_ISFIFO(st.st_mode)) {
    t.kind = WriteTargetKind::fifo;
  } else if (S_ISDIR(st.st_mode)) {
    return refused(path, "is a folder");
  } else if (S_ISBLK(st.st_mode)) {
    return refused(path, "is a block device; a report is never written over one");
  } else if (S_ISSOCK(st.st_mode)) {
    return refused(path, "is a socket");
  } else {
    return refused(path, "not a file, stream or device");
  }
  return t;
}

}  // namespace gbavantro::platform
