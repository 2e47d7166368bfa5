/*
 * Opens an output in one of two ways and hides the difference behind one stdio stream. A regular
 * file is written through a pending replacement, which finish commits or abandons; any other
 * target is written directly. Callers write to the stream, and failures surface at flush or
 * finish, where the first one sets failed_ and blocks the commit.
 */
#include "platform/kept_output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/user_output.h"
#include "platform/waiting_stream.h"
#include "platform/write_target.h"

namespace gbavantro::platform {

std::unique_ptr<KeptOutput> KeptOutput::open(std::string label, std::string_view path, std::string* error) {
  PendingReplace pending;
  std::FILE* stream = nullptr;
  if (find_write_target(path).kind == WriteTargetKind::file) {
    AtomicWriteFailure failure;
    if (!begin_replace(path, &pending, failure)) {
      if (error) *error = failure.message;
      return nullptr;
    }
    stream = open_waiting_stream(pending.fd, false);
    if (stream == nullptr) {
      if (error) *error = "cannot write " + pending.temp + ": " + std::strerror(errno);
      abandon_replace(pending);
      return nullptr;
    }
  } else {
    stream = open_user_output(path, error);
    if (stream == nullptr) return nullptr;
  }
  return std::unique_ptr<KeptOutput>(new KeptOutput(std::move(label), path, stream, std::move(pending)));
}

// replaces_file_ reads the member pending_, so pending_ must stay declared before it.
KeptOutput::KeptOutput(std::string label, std::string_view path, std::FILE* stream, PendingReplace pending)
    : label_(std::move(label)), path_(path), stream_(stream), pending_(std::move(pending)), replaces_file_(pending_.fd >= 0) {}

KeptOutput::~KeptOutput() {
  if (finished_) return;
  close_user_output(stream_);
  abandon_replace(pending_);
}

void KeptOutput::report(const std::string& reason) {
  failed_ = true;
  const char* outcome = replaces_file_ ? "the file is left as it was" : "the rest of it is not written";
  std::fprintf(stderr, "%s %s: %s; %s\n", label_.c_str(), path_.c_str(), reason.c_str(), outcome);
  std::fflush(stderr);
}

void KeptOutput::report_errno(int err) { report(write_failure_reason(err)); }

bool KeptOutput::flush() {
  if (failed_) return false;
  errno = 0;
  // ferror also catches a write that failed before this flush. errno may then still be 0, and EIO
  // stands in as the reason.
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) report_errno(errno != 0 ? errno : EIO);
  return !failed_;
}

bool KeptOutput::finish() {
  if (finished_) return !failed_;
  flush();
  errno = 0;
  // The stream is closed even after a failure. A failed close is reported only when nothing was
  // reported before, and it too prevents the commit below.
  const bool closed = close_user_output(stream_);
  finished_ = true;
  if (!closed && !failed_) report_errno(errno != 0 ? errno : EIO);
  if (!replaces_file_) return !failed_;
  if (failed_) {
    abandon_replace(pending_);
    return false;
  }
  AtomicWriteFailure failure;
  if (!commit_replace(pending_, failure)) report(failure.message);
  return !failed_;
}

}  // namespace gbavantro::platform
