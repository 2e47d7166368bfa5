// The descriptors a run was given: those open when the process started (0, 1 and 2, and any
// other the parent left open, as a shell's "3>file" does). A path such as /dev/fd/N names one of
// them or nothing: a descriptor the program opened itself (a lock file, a socket, the display or
// audio connection) is never a place for a user's output, even when a parent that closed N lets
// the program's own file take that number.
//
// Standard output can be handed to a binary output (a picture, footprints) whole: the program's
// own text lines then go to standard error, and a write to descriptor 1 goes to the copy kept of
// the standard output the run was given.
#pragma once

#include <string>
#include <string_view>

namespace gbavantro::platform {

// The reason a descriptor the run was not given is refused with.
inline constexpr const char* kNotGivenReason = "not a descriptor this run was given";

// Takes the record of what is open now; only the first call counts. The program calls it first
// thing, before anything of its own is opened.
void record_given_descriptors();

// Drops the record, as if none had been taken: for a test's child process that takes a record of
// its own after changing its descriptors. Nothing else may run beside it.
void forget_given_descriptors();

// The descriptor a write to descriptor fd goes through: fd itself, or the kept standard output
// for 1 once text has moved to standard error. -1 when fd was not open when the record was taken
// or no longer leads to the same file. Before any record is taken (a library user that is not
// the program) every descriptor counts as given, and a closed one fails where it is written.
int given_descriptor(int fd);

// From now on the program's text lines (standard output) go to standard error, and standard
// output itself carries only what is written to it by name. False when the copy could not be
// made (text then stays where it was). Calling it again changes nothing.
bool reserve_standard_output();

// The descriptor path names by itself once links are followed (/dev/stdout, a link to
// /proc/self/fd/3); -1 for a path that names none.
int descriptor_named_by(std::string_view path);

// "<what>: cannot write <path>: not a descriptor this run was given" when path names a
// descriptor the run was not given; empty otherwise.
std::string given_descriptor_refusal(std::string_view what, std::string_view path);

// reserve_standard_output when path names standard output; true when nothing was needed.
bool reserve_standard_output_for(std::string_view path);

}  // namespace gbavantro::platform
