#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace gbavantro::testing {
namespace {

// The folders of this process's live TempDirs. A case run in a process of its own
// (fresh_process.h) ends with std::exit, which skips the destructors of its TempDirs but runs
// this one's, so what they leave is removed here. A forked child shares the list but owns none
// of the folders: only the process that made a folder removes it.
class LiveFolders {
 public:
  ~LiveFolders() {
    for (const auto& [path, owner] : folders_) {
      std::error_code ec;
      if (owner == ::getpid()) std::filesystem::remove_all(path, ec);
    }
  }
  void add(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    folders_.emplace_back(path, ::getpid());
  }
  void remove(const std::filesystem::path& path) {
    const std::lock_guard lock(mutex_);
    std::erase_if(folders_, [&](const auto& folder) { return folder.first == path; });
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::filesystem::path, pid_t>> folders_;
};

LiveFolders& live_folders() {
  static LiveFolders folders;
  return folders;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gbavantro-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  live_folders().add(path_);
}

TempDir::~TempDir() {
  live_folders().remove(path_);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::string full = file(name);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
  return write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace gbavantro::testing
