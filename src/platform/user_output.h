// Files a user names for what the program writes: traces, logs, dumps, recordings, captures and
// the debug server's writes. Each path is written by what it is (platform/write_target.h):
//
//   what the path is             a report written at once          a file kept open and written on
//   ---------------------------  --------------------------------  --------------------------------
//   a regular file, a new name   replaced whole (atomic writer)    truncated and written in place
//   a descriptor (/dev/stdout,   written through that descriptor, where it stands: a log the
//     /dev/fd/N)                 shell redirected keeps every line, a pipe gets the bytes
//   a character device           opened as it is and written; /dev/null and "NUL" keep nothing
//   a FIFO                       opened without waiting: written when a reader is there,
//                                refused at once when none is
//   anything else                refused: a folder, a block device, a socket
//
// A stream is never replaced and never followed to the file behind it, and its writes never wait
// past a stop of the process (platform/waiting_stream.h). Every refusal and failure
// reason starts "cannot write <path as the user gave it>" for streams and refusals; a regular
// file's reason is the atomic writer's. Saves, states and settings keep write_file_atomic, which
// refuses streams. What a run keeps open and writes as it goes (the WRAM trace, the input
// recording) goes through platform/kept_output.h, which puts a regular file in place at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace gbavantro::platform {

// A report written whole. fill writes into the stream it is given (the atomic writer's temporary
// file, or the stream in place) and answers false when a write of its own failed. Stages in
// failure: not_regular for a target refused for what it is (a FIFO without a reader included),
// create when it cannot be opened, write when the bytes do not all go.
bool write_user_output(std::string_view path, const StreamFill& fill, AtomicWriteFailure& failure);
bool write_user_output(std::string_view path, const StreamFill& fill, std::string* error);
bool write_user_output(std::string_view path, std::span<const std::uint8_t> bytes, std::string* error);
bool write_user_output(std::string_view path, std::string_view text, std::string* error);

// A file written while the run goes on (a recording, a trace) or a report written in place. Null
// with the reason in *error when refused or when it cannot be opened. The standard streams are
// handed out as stdout and stderr themselves, so what the program prints and what it records
// stay in order; close only through close_user_output.
std::FILE* open_user_output(std::string_view path, std::string* error);

// Closes what open_user_output gave (stdout and stderr are flushed, never closed). False when a
// write or the final flush failed.
bool close_user_output(std::FILE* file);

}  // namespace gbavantro::platform
