// Files that must never be left half-written (battery saves, save states, configuration,
// remembered paths, patched ROMs, run diagnostics) go through this one writer: it never opens
// anything that is not a regular file. Files a user names for the program's traces, logs, dumps
// and recordings go through platform/user_output.h, which hands regular files and new names to
// this writer and writes streams, devices and FIFOs in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/write_target.h"

namespace gbavantro::platform {

// The step of an atomic write that failed.
enum class AtomicWriteStage : std::uint8_t {
  none,
  check,        // the target (or a link on the way to it) could not be examined
  not_regular,  // the target is a device, FIFO, folder or socket: never replaced
  create,       // the temporary file could not be made
  write,        // writing, flushing or closing the temporary file failed
  replace,      // the rename over the target failed
};

struct AtomicWriteFailure {
  AtomicWriteStage stage = AtomicWriteStage::none;
  int error_number = 0;  // errno of the failing call; 0 for not_regular
  std::string path;      // what the failing step acted on: the target or the temporary file
  std::string message;   // "<what> <path>: <reason>", as the string-error form reports it
};

// Writes the bytes to a temporary file of a name unique to this writer (made with mkstemp in the
// target's folder: target name + ".tmp." + six characters), flushes it to disk, renames it over
// the target and flushes the folder. A symbolic link at the target is followed and its final
// target written, so the link stays a link (resolve_write_target). Anything that is not a
// regular file is refused, a descriptor named by path (/dev/stdout) included. The
// target is never removed first: on any failure it keeps its old contents, the temporary file is
// removed, and the reason lands in *error (when error is not null). A new file gets the mode
// 0644 less the umask; a replaced file keeps its permission bits. The null-device name ("NUL"
// in any letter case) is refused like a device: no file of that name is made.
bool write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error);
bool write_file_atomic(std::string_view path, std::string_view text, std::string* error);
// The same, with the failing step told apart.
bool write_file_atomic(std::string_view path, std::span<const std::uint8_t> bytes, AtomicWriteFailure& failure);

// The same checks and steps, with the contents written by fill into the temporary file: for
// reports made line by line, or too large to build in memory first. fill answers false when a
// write of its own failed (an error on the stream counts too).
using StreamFill = std::function<bool(std::FILE*)>;
bool write_file_atomic_streamed(std::string_view path, const StreamFill& fill, AtomicWriteFailure& failure);
bool write_file_atomic_streamed(std::string_view path, const StreamFill& fill, std::string* error);

// Whether a write to path can be made now: the temporary file it would use is created in the
// target's folder and removed again; the target itself is not touched. False with *error set
// ("cannot create <folder>/<name>.tmp.XXXXXX: <reason>") when the folder refuses it, or when
// the path names a descriptor (/dev/stdout), which is never replaced.
bool check_atomic_write(std::string_view path, std::string* error);

// A file written while the program runs (a trace, a recording) and put in place only at its
// end: begin_replace makes the temporary file (the same checks, name and mode as
// write_file_atomic), the caller writes to fd, and commit_replace flushes it to disk and renames
// it over the target. Until the commit, and whenever a step fails, the target keeps its old
// contents and the temporary file is removed.
struct PendingReplace {
  int fd = -1;         // the temporary file, open for writing
  std::string temp;    // its path
  std::string target;  // what it replaces, links followed
};
bool begin_replace(std::string_view path, PendingReplace* pending, AtomicWriteFailure& failure);
bool commit_replace(PendingReplace& pending, AtomicWriteFailure& failure);
void abandon_replace(PendingReplace& pending);

// Removes temporary files an interrupted write to path left behind (regular files named as
// write_file_atomic names them). Only for a caller that knows no other writer of path is
// running; returns how many it removed.
std::size_t remove_stale_temporaries(std::string_view path);

}  // namespace gbavantro::platform
