#include "host/host_platform.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace gbavantro {
namespace {

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};

std::vector<std::uint8_t> fail(std::string* error, const char* what, const std::string& path) {
  if (error) *error = std::string(what) + path;
  return {};
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::string* error, std::uint64_t max_size) {
  FileCloser file{std::fopen(path.c_str(), "rb")};
  if (!file.f) return fail(error, "open failed: ", path);

  // 64-bit positions: images past 2 GiB must not wrap into a negative size.
  if (fseeko(file.f, 0, SEEK_END) != 0) return fail(error, "ftell failed: ", path);
  const off_t end = ftello(file.f);
  if (end < 0 || fseeko(file.f, 0, SEEK_SET) != 0) return fail(error, "ftell failed: ", path);
  const auto size = static_cast<std::uint64_t>(end);
  if (size > max_size) return fail(error, "file too large: ", path);

  std::vector<std::uint8_t> bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail(error, "out of memory: ", path);
  } catch (const std::length_error&) {
    return fail(error, "out of memory: ", path);
  }
  const std::size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.f);
  if (got != bytes.size()) return fail(error, "short read: ", path);
  return bytes;
}

}  // namespace gbavantro
