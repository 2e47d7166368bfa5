// A fresh folder per test under the system's temporary folder, removed with everything in it
// when the fixture ends (or, in a process that ends with std::exit before that, at its exit).
// Tests write files only here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gbavantro::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

  // Writes bytes (or text) to name inside the folder and returns the full path.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

// Reads a whole file for assertions; empty when missing.
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

}  // namespace gbavantro::testing
