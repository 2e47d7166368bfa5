// Presets and configuration name the null device "NUL"; on this platform it is /dev/null,
// and a run must never create a file called NUL.
#pragma once

#include <string>
#include <string_view>

namespace gbavantro::platform {

inline constexpr const char* kNullDevicePath = "/dev/null";

// True for "NUL" in any letter case.
bool is_null_device_name(std::string_view path);

// The path to open: /dev/null for the null-device name, otherwise the path unchanged.
std::string host_path(std::string_view path);

}  // namespace gbavantro::platform
