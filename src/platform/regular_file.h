// The one reader of files that come from outside the program: ROM, BIOS, states, saves,
// game.toml, the remembered-path files, the INI files of the launcher and the game window, mod
// slots, patches, pictures. A file is read only when it is a regular file, checked on the open
// descriptor (nothing can swap it between a check and the open), and the open itself never
// blocks: a FIFO in place of keybinds.ini would otherwise wait for a writer for ever, and a link
// to /dev/zero would never end. Every read is bounded by its caller's limit. Code elsewhere does
// not open outside files with fopen or streams (a structure test holds that).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  int error_number = 0;    // errno of a failed open
};

// Nothing at the path (or a path through a file): each reader does what it documents for a
// missing file.
bool is_missing(const ReadFailure& failure);
// Something other than a regular file (a folder, FIFO, device, socket), or a file over the
// reader's limit, sits where a file was expected.
bool is_misplaced(const ReadFailure& failure);
// For a misplaced file: one line "<prefix> <path> not read: <reason>" on stderr, once per file
// for the whole process however its path is spelled (a file looked at every frame is reported
// once). Anything else prints nothing. prefix is the component's log tag ("host_window:", "[gbavantro:launcher]").
void report_misplaced(const char* prefix, const std::string& path, const ReadFailure& failure);
// True the first time it is asked about this file (however its path is spelled) and this kind
// of report, false ever after: for a line that names a file once for the whole process.
bool first_report_of(const std::string& path, std::string_view kind);

// Owns a descriptor and closes it (nothing for -1).
struct FdCloser {
  explicit FdCloser(int descriptor) : fd(descriptor) {}
  ~FdCloser();
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int fd;
};

// Opens path read-only, without blocking and close-on-exec, and keeps the descriptor only when
// it names a regular file (its size then in *size, when size is not null). Returns -1 with
// *failure set otherwise.
int open_regular_file(const std::string& path, ReadFailure* failure, std::uint64_t* size = nullptr);

// The size of the regular file at path, without reading it.
bool regular_file_size(const std::string& path, std::uint64_t* size, ReadFailure* failure);

// A regular file at path that this process may open for reading ("opens for reading").
bool regular_file_opens(const std::string& path);

// open_regular_file that also refuses a file larger than max_size; *size is its size.
int open_regular_file_within(const std::string& path, std::uint64_t max_size, std::uint64_t* size,
                             ReadFailure* failure);
// Reads exactly size bytes of an open regular file, from offset on, into out.
bool read_exactly(int fd, void* out, std::uint64_t size, ReadFailure* failure, std::uint64_t offset = 0);

// A text file from outside, read whole by read_outside_text.
enum class TextRead : std::uint8_t {
  read,
  missing,  // nothing at the path: the caller does what it documents for a missing file
  refused,  // something is there that was not read (no permission, a folder, FIFO or device, over
            // max_size, a read error); the misplaced ones are named by report_misplaced
};
// read_regular_text, then report_misplaced(prefix, ...) on failure; *text is empty unless read.
TextRead read_outside_text(const char* prefix, const std::string& path, std::uint64_t max_size, std::string* text);
// The first line of a one-line file from outside (a remembered path), at most kMaxTextFileSize
// read through read_outside_text, without its trailing carriage returns; "" unless read.
std::string read_outside_first_line(const char* prefix, const std::string& path);

// Reads the whole regular file at path, refusing one larger than max_size before reading it.
bool read_regular_file(const std::string& path, std::uint64_t max_size, std::vector<std::uint8_t>* bytes,
                       ReadFailure* failure);
bool read_regular_text(const std::string& path, std::uint64_t max_size, std::string* text, ReadFailure* failure);

}  // namespace gbavantro::platform
