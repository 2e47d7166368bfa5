/*
 * Puts an unusable file of a chosen kind at a path and supplies what a test needs to judge how a
 * reader copes with it. A test plants the file, takes its identity, runs the reader under a time
 * limit or as a program, then compares identities and counts the expected lines in the log. The
 * oversized file and its refusal text agree only when both get the same limit.
 */
#include "platform/outside_files_support.h"
#include "support/child_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gbavantro::testing {

namespace fs = std::filesystem;

const char* planted_name(Planted kind) {
  switch (kind) {
    case Planted::fifo: return "fifo";
    case Planted::device_link: return "device_link";
    case Planted::folder: return "folder";
    case Planted::unreadable: return "unreadable";
    case Planted::oversized: return "oversized";
  }
  return "?";
}

void PrintTo(Planted kind, std::ostream* out) { *out << planted_name(kind); }

void plant(const fs::path& path, Planted kind, std::uint64_t limit) {
  fs::create_directories(path.parent_path());
  switch (kind) {
    case Planted::fifo:
      if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path.string());
      break;
    case Planted::device_link: fs::create_symlink("/dev/zero", path); break;
    case Planted::folder: fs::create_directory(path); break;
    case Planted::unreadable:
      std::ofstream(path) << "[player1]\na = Enter\n";
      // Permissions go last, since the text could not be written after them; root ignores them, so
      // callers drop root for this kind.
      fs::permissions(path, fs::perms::none);
      break;
    case Planted::oversized: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Extends the file without writing data: a limit of 1048576 gives 1048577 bytes, one too
      // many.
      if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(limit + 1)) != 0) throw std::runtime_error("sparse file");
      ::close(fd);
      break;
    }
  }
}

std::string refusal_reason(Planted kind, std::uint64_t limit) {
  switch (kind) {
    case Planted::fifo:
    case Planted::device_link: return "not a regular file";
    case Planted::folder: return "is a folder";
    case Planted::oversized: return "larger than " + std::to_string(limit) + " bytes";
    // Empty tells callers to expect no "not read" line.
    case Planted::unreadable: return "";
  }
  return "";
}

std::string file_identity(const fs::path& path) {
  struct stat st {};
  // lstat describes a link itself, not /dev/zero, and opens nothing, so a FIFO cannot block here.
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::ostringstream out;
  out << std::oct << st.st_mode << std::dec << " size " << st.st_size << " inode " << st.st_ino << " mtime "
      << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
  return out.str();
}

int count_lines_with(const std::string& text, std::initializer_list<std::string> pieces) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    bool all = true;
    // Pieces may stand in any order within the line.
    for (const std::string& piece : pieces) all = all && line.find(piece) != std::string::npos;
    if (all) ++count;
  }
  return count;
}


void returns_within(std::chrono::milliseconds limit, const std::function<void()>& call) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
  };
  // Shared ownership keeps the mutex alive while the detached thread finishes unlocking after the
  // caller has returned.
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call] {
    call();
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->done = true;
    shared->done_changed.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared->mutex);
  if (shared->done_changed.wait_for(lock, limit, [&] { return shared->done; })) return;
  std::fprintf(stderr, "FAIL: the call did not return within %lld ms (blocked)\n",
               static_cast<long long>(limit.count()));
  std::fflush(stderr);
  // A blocked thread cannot be joined and may still use the caller's locals, so the whole process
  // ends without unwinding.
  std::_Exit(1);
}

}  // namespace gbavantro::testing
