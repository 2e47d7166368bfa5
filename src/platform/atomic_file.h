// Files that must never be left half-written (battery saves, configuration, remembered paths,
// patched ROMs, run diagnostics) are written through this one helper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gbavantro::platform {

// Writes the bytes to a sibling named path + ".tmp", flushes it to disk, then renames it over
// the target. The target is never removed first: on any failure it keeps its old contents, the
// temporary file is removed, and the reason lands in *error (when error is not null).
// The null-device name writes nothing and succeeds.
bool write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error);
bool write_file_atomic(std::string_view path, std::string_view text, std::string* error);

}  // namespace gbavantro::platform
