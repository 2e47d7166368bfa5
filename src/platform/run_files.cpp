/*
 * Keeps a mutex-guarded list of role and path pairs and finds which of them a given path leads to.
 * identity_of turns a path into a comparable Identity, and run_file_at compares the target's with
 * one freshly taken for each listed file. A path whose identity cannot be found matches nothing.
 */
#include "platform/run_files.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <vector>

#include "platform/given_descriptors.h"
#include "platform/null_device.h"
#include "platform/write_target.h"

namespace gbavantro::platform {
namespace {

// What a path leads to: an existing file by device and inode; a name not yet taken by its
// folder's device and inode and the name in it (a write there would make that very file).
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool exists = false;
  std::string name;

  // exists takes part in the comparison, so a folder itself never equals a name not yet taken
  // inside it, though both carry the folder's device and inode.
  bool operator==(const Identity&) const = default;
};

std::mutex g_mutex;
std::vector<RunFile>& run_files() {
  static std::vector<RunFile> files;
  return files;
}

std::optional<Identity> identity_of(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::string resolved;
  if (!resolve_write_target(host_path(path), &resolved, nullptr)) return std::nullopt;
  struct stat st {};
  const int named = named_descriptor(resolved);
  if (named >= 0) {
    const int fd = given_descriptor(named);
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, true, {}};
  }
  if (::stat(resolved.c_str(), &st) == 0) return Identity{st.st_dev, st.st_ino, true, {}};
  // Only ENOENT means the name is free; after another error the identity stays unknown.
  if (errno != ENOENT) return std::nullopt;
  const auto slash = resolved.find_last_of('/');
  // "a.sav" gives folder "." and "/a.sav" gives "/", while "/x/a.sav" gives "/x"; the name is
  // "a.sav" in all three.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : resolved.substr(0, slash);
  const std::string name = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || ::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino, false, name};
}

}  // namespace

void add_run_file(std::string_view role, std::string_view path) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  run_files().push_back({std::string(role), std::string(path)});
}

void clear_run_files() {
  const std::lock_guard<std::mutex> lock(g_mutex);
  run_files().clear();
}

std::optional<RunFile> run_file_at(std::string_view path) {
  const std::optional<Identity> target = identity_of(path);
  if (!target) return std::nullopt;
  const std::lock_guard<std::mutex> lock(g_mutex);
  for (const RunFile& file : run_files()) {
    // The result is a copy, since the list may change once the lock is released. With duplicates,
    // the entry added first wins.
    if (identity_of(file.path) == target) return file;
  }
  return std::nullopt;
}

bool same_file(std::string_view a, std::string_view b) {
  const std::optional<Identity> first = identity_of(a);
  // Testing first matters because two empty optionals compare equal, which would make two
  // unresolvable paths the same file.
  return first && identity_of(b) == first;
}

std::string run_file_refusal(std::string_view what, std::string_view path) {
  const std::optional<RunFile> file = run_file_at(path);
  if (!file) return {};
  return std::string(what) + " names the run's " + file->role + " (" + file->path + ")";
}

}  // namespace gbavantro::platform
