#include "platform/given_descriptors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/null_device.h"
#include "platform/write_target.h"

namespace gbavantro::platform {
namespace {

// Where the open descriptors are listed; without /proc the low numbers are probed one by one.
constexpr const char* kOwnDescriptors = "/proc/self/fd";
constexpr int kProbedDescriptors = 1024;
constexpr int kFirstSpareDescriptor = 3;  // the kept copy never lands on a standard stream

// A descriptor is the one the run was given only while it still leads to the same open file:
// a number closed and reused by the program leads elsewhere.
struct Given {
  int fd;
  dev_t device;
  ino_t inode;
};

std::vector<Given>& given() {
  static std::vector<Given> list;
  return list;
}
std::atomic<bool> g_recorded{false};
std::atomic<int> g_kept_standard_output{-1};
std::mutex g_reserve_mutex;

void add_if_open(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0) given().push_back({fd, st.st_dev, st.st_ino});
}

void record_from_listing(DIR* dir) {
  const int own = ::dirfd(dir);  // the listing's own descriptor was not given
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd < 0 || fd == own) continue;
    add_if_open(static_cast<int>(fd));
  }
}

bool same_file(const Given& g, int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == g.device && st.st_ino == g.inode;
}

}  // namespace

void record_given_descriptors() {
  if (g_recorded.load(std::memory_order_acquire)) return;
  if (DIR* dir = ::opendir(kOwnDescriptors)) {
    record_from_listing(dir);
    ::closedir(dir);
  } else {
    for (int fd = 0; fd < kProbedDescriptors; ++fd) add_if_open(fd);
  }
  g_recorded.store(true, std::memory_order_release);
}

void forget_given_descriptors() {
  given().clear();
  g_recorded.store(false, std::memory_order_release);
}

int given_descriptor(int fd) {
  if (fd < 0) return -1;
  const int kept = g_kept_standard_output.load(std::memory_order_acquire);
  const int through = fd == STDOUT_FILENO && kept >= 0 ? kept : fd;
  if (!g_recorded.load(std::memory_order_acquire)) return through;  // its writer reports a closed one
  for (const Given& g : given()) {
    if (g.fd == fd) return same_file(g, through) ? through : -1;
  }
  return -1;
}

bool reserve_standard_output() {
  const std::lock_guard<std::mutex> lock(g_reserve_mutex);
  if (g_kept_standard_output.load(std::memory_order_acquire) >= 0) return true;
  std::fflush(stdout);
  const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, kFirstSpareDescriptor);
  if (kept < 0) return false;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(kept);
    return false;
  }
  g_kept_standard_output.store(kept, std::memory_order_release);
  return true;
}

int descriptor_named_by(std::string_view path) {
  std::string resolved;
  if (path.empty() || !resolve_write_target(host_path(path), &resolved, nullptr)) return -1;
  return named_descriptor(resolved);
}

std::string given_descriptor_refusal(std::string_view what, std::string_view path) {
  const int fd = descriptor_named_by(path);
  if (fd < 0 || given_descriptor(fd) >= 0) return {};
  return std::string(what) + ": cannot write " + std::string(path) + ": " + kNotGivenReason;
}

bool reserve_standard_output_for(std::string_view path) {
  return descriptor_named_by(path) != STDOUT_FILENO || reserve_standard_output();
}

}  // namespace gbavantro::platform
