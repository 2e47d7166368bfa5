/*
 * Reads a whole file through the platform layer and maps each failure status to one line of text.
 * Failure and an empty file both return an empty vector, so only the error string tells them
 * apart.
 */
#include "host/host_platform.h"

#include "platform/regular_file.h"

namespace gbavantro {
namespace {

std::vector<std::uint8_t> fail(std::string* error, const char* what, const std::string& path) {
  if (error) *error = std::string(what) + path;
  return {};
}

}  // namespace

std::vector<std::uint8_t> read_file(const std::string& path, std::string* error, std::uint64_t max_size) {
  std::vector<std::uint8_t> bytes;
  platform::ReadFailure failure;
  if (platform::read_regular_file(path, max_size, &bytes, &failure)) return bytes;
  switch (failure.status) {
    case platform::ReadStatus::too_large:
      return fail(error, "file too large: ", path);
    case platform::ReadStatus::open_failed:
    case platform::ReadStatus::not_regular:
      return fail(error, "open failed: ", path + ": " + failure.reason);
    // Statuses not named above are all reported as short reads.
    default:
      return fail(error, "short read: ", path + ": " + failure.reason);
  }
}

}  // namespace gbavantro
