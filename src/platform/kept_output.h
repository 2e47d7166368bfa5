// An output a run keeps open and writes as it goes (the WRAM trace, the input recording):
//
//   what the path is                 how it is written
//   -------------------------------  ----------------------------------------------------------
//   a regular file, a new name       a temporary file beside it, renamed over it at the end: the
//                                    old file stays whole until the new one is complete, and
//                                    stays as it was when a write or the end fails
//   a pipe, FIFO, device, or a       in place (platform/user_output.h), never waiting past a stop
//     descriptor (/dev/stdout)       of the process (platform/waiting_stream.h)
//
// The first failed write is reported at once, one line on stderr with the system's reason, and
// ends the output: later writes are dropped, and the run that owns it ends with exit code 1.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace gbavantro::platform {

class KeptOutput {
 public:
  // label starts every line reported about the output ("[gbavantro:runtime] WRAM trace"). Null
  // with the reason in *error when the path is refused or cannot be opened.
  static std::unique_ptr<KeptOutput> open(std::string label, std::string_view path, std::string* error);
  // Without finish: a regular file's temporary file is removed and the old file left as it was.
  ~KeptOutput();
  KeptOutput(const KeptOutput&) = delete;
  KeptOutput& operator=(const KeptOutput&) = delete;

  // Where the writes go; buffered until flush.
  std::FILE* stream() const { return stream_; }
  // Hands what was written on; false once the output has failed.
  bool flush();
  bool failed() const { return failed_; }
  // Flushes, closes and puts a regular file in place. False when any write or the end failed
  // (reported). Later calls answer the same without doing anything.
  bool finish();

 private:
  KeptOutput(std::string label, std::string_view path, std::FILE* stream, PendingReplace pending);
  void report(const std::string& reason);
  void report_errno(int err);

  std::string label_;
  std::string path_;
  std::FILE* stream_;
  PendingReplace pending_;
  bool replaces_file_;  // a regular file through a temporary file; else a stream in place
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace gbavantro::platform
