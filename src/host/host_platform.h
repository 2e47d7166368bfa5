// Host services of the game window's side: reading whole files, and the frame pacer.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "host/frame_pacer.h"

namespace gbavantro {

inline constexpr std::uint64_t kNoFileSizeLimit = std::numeric_limits<std::uint64_t>::max();

// Reads the whole regular file at path (used unchanged; folders, FIFOs and devices are refused
// without blocking). On failure returns an empty vector and, when error is not null, sets it to
// one line: "open failed: <path>: <reason>", "short read: <path>: <reason>" or
// "file too large: <path>" (larger than max_size). On success *error is left as it was; an empty
// file is not an error.
std::vector<std::uint8_t> read_file(const std::string& path, std::string* error,
                                    std::uint64_t max_size = kNoFileSizeLimit);

}  // namespace gbavantro
