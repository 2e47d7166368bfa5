// Identifying a picked game file off the launcher thread, so that a large file never stops the
// window from drawing. One worker thread reads and hashes; the launcher thread starts a check,
// takes its verdict when it polls (once per frame) and never waits on the file. The worker
// touches no launcher state: the job and the verdict pass through one slot under a mutex, and
// the newest job's number is an atomic the worker reads between pieces to notice that it was
// superseded. Launcher thread only, for every function here.
#pragma once

#include <optional>
#include <string>

#include "launcher/core/launcher_rom_digest.h"

namespace launcher_rom_check {

struct Verdict {
  std::optional<RomDigests> digests;  // nothing: the file could not be identified
};

// Starts checking path; a check still running is superseded and its verdict never arrives.
// False when no worker thread could start (the caller then identifies the file itself).
bool start(const std::string& path, bool with_sha1);
// Supersedes the running check, if any, without starting another.
void abandon();
// The verdict of the newest check once it is ready, taken once.
std::optional<Verdict> take();
// Abandons the running check and ends the worker (it stops within one piece); a later start
// begins a new one.
void stop();

}  // namespace launcher_rom_check
