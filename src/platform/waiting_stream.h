// What the program writes in place (a pipe, a FIFO, a device, a descriptor the shell handed over,
// the temporary file of an output kept open) goes through a stream whose writes wait for a slow
// reader as a pipe's do, but never past a stop of the process (platform/stop_flag.h): a reader
// that takes nothing costs the bytes it did not take, never the run's end. The stop handlers
// restart an interrupted write, and the stop may land on another thread, so the wait is a poll
// with a short timeout that looks at the stop flag, never a blocking write.
#pragma once

#include <cstdio>
#include <string>

namespace gbavantro::platform {

// How long writes wait for a reader that takes nothing once a stop has been requested.
inline constexpr int kStopWriteGraceMs = 250;

// A write stream over fd; owned: fd is closed with the stream. The first failed write ends the
// stream: it and every later write fail at once, errno holding the first reason (EPIPE for a
// reader that left, ENOSPC for a full file system or /dev/full, EINTR for a reader that took
// nothing within the grace after a stop). Writes to descriptor 1 or 2 first flush stdout or
// stderr, so what the program printed before stays before. Null with errno set when the stream
// cannot be made (an owned fd is then closed).
std::FILE* open_waiting_stream(int fd, bool owned);

// The words for a failed write: the system's reason, and for EINTR what happened.
std::string write_failure_reason(int err);

}  // namespace gbavantro::platform
