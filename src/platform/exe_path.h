// Where the running executable lives.
#pragma once

#include <filesystem>

namespace gbavantro::platform {

// Absolute path of the running executable (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path executable_path();

// Folder of the running executable; empty when unknown.
std::filesystem::path executable_dir();

}  // namespace gbavantro::platform
