// Files named from outside (ROM, BIOS, states, saves, game.toml, remembered paths, traces) are
// read only when they are regular files. The check is made on the open descriptor, so nothing
// can swap the file between a check and the open, and the open itself never blocks: a FIFO
// given as a ROM would otherwise wait for a writer for ever.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro::platform {

// Text files we read whole (game.toml, remembered-path files, traces) are small; a larger one
// is refused instead of filling memory.
inline constexpr std::uint64_t kMaxTextFileSize = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kNoSizeLimit = ~std::uint64_t{0};

// The outcome of reading a whole file.
enum class ReadStatus : std::uint8_t {
  ok,
  open_failed,  // the open failed; the reason is strerror(errno)
  not_regular,  // a folder, device, FIFO or socket
  too_large,    // larger than the caller's limit
  read_failed,  // a read or a size query failed, or memory ran out
};

struct ReadFailure {
  ReadStatus status = ReadStatus::ok;
  std::uint64_t size = 0;  // the file's size when known (too_large)
  std::string reason;      // "No such file or directory", "not a regular file", "larger than N bytes"
};

// Opens path read-only, without blocking and close-on-exec, and keeps the descriptor only when
// it names a regular file. Returns -1 with *failure set otherwise.
int open_regular_file(const std::string& path, ReadFailure* failure);

// The size of the regular file at path, without reading it.
bool regular_file_size(const std::string& path, std::uint64_t* size, ReadFailure* failure);

// Reads the whole regular file at path, refusing one larger than max_size before reading it.
bool read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                       ReadFailure* failure);
bool read_regular_text(const std::string& path, std::uint64_t max_size, std::string* text, ReadFailure* failure);

}  // namespace gbavantro::platform
