// The remembered-path files (rom.cfg, bios.cfg and the like) as the runner, the launcher and its
// boot glue all read and write them. The first line is the path. A UTF-8 byte-order mark before
// it, the line's end ("\n" or "\r\n") and any lines after it (a note the user keeps there) belong
// to the file, not to the path: a file that already names the path is never rewritten (same
// bytes, same modification time), and a new path replaces the first line alone, keeping the
// mark, the line-end style and the notes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/regular_file.h"

namespace gbavantro::platform {

struct RememberedLine {
  std::string line;        // the first line without the mark and its trailing carriage returns
  std::string path;        // the line; empty when it holds a NUL byte
  bool holds_nul = false;  // the line holds a NUL byte: it names no file
};

// The path the text of a remembered-path file names.
RememberedLine remembered_line(std::string_view text);

// The text of a remembered-path file after path is written into it: the first line replaced,
// the byte-order mark, the first line's end ("\n" when it had none) and the rest kept.
std::string with_remembered_path(std::string_view text, std::string_view path);

struct RememberedRead {
  TextRead status = TextRead::missing;  // as read_outside_text
  RememberedLine line;                  // empty unless read
};

// Reads a remembered-path file from outside (at most kMaxTextFileSize, through
// read_outside_text: a folder or FIFO in its place is named once on stderr under prefix). A
// first line holding a NUL byte is named once on stderr too: "<prefix> <file>: the remembered
// path "<path>" holds a NUL byte; it is not used".
RememberedRead read_remembered_path(const char* prefix, const std::string& file);

// The one line read_remembered_path prints for a first line holding a NUL byte.
std::string remembered_nul_text(const std::string& file, std::string_view line);

enum class RememberOutcome : std::uint8_t { unchanged, written, failed };

// Remembers path in file. Nothing is written when the file's first line already names path:
// the same text, or (both existing) the same file under another spelling, a relative line taken
// from relative_from ("a/../r.gba", a link to it, its absolute form). Otherwise the file is
// rewritten through the atomic writer as with_remembered_path gives it; on failure the old file
// stays and *error holds the writer's reason. path holds no line feed and no NUL.
RememberOutcome remember_path(const std::string& file, std::string_view path,
                              const std::filesystem::path& relative_from, std::string* error);

}  // namespace gbavantro::platform
