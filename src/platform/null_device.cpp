/*
 * Maps the bare three-letter name NUL, in any letter case, to the null device; a longer name such
 * as "nul.txt" passes through unchanged.
 */
#include "platform/null_device.h"

namespace gbavantro::platform {

bool is_null_device_name(std::string_view path) {
  if (path.size() != 3) return false;
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return upper(path[0]) == 'N' && upper(path[1]) == 'U' && upper(path[2]) == 'L';
}

std::string host_path(std::string_view path) {
  return is_null_device_name(path) ? std::string(kNullDevicePath) : std::string(path);
}

}  // namespace gbavantro::platform
