// Where a write to a path lands, told apart before anything is opened. A path can name a
// regular file, a name not yet taken, one of this process's own descriptors (/dev/stdout, a
// pipe reached through /dev/fd/N), a character device, a FIFO, or something no write should
// touch. Links are followed to their end, except into a descriptor: /dev/stdout leads through
// /proc/self/fd/1 to the file or pipe behind it, and that file must be written through the
// descriptor the shell opened, never looked up and replaced by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gbavantro::platform {

// The descriptor a path names by itself: 0, 1 and 2 for /dev/stdin, /dev/stdout and
// /dev/stderr; N for /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N and /proc/<our pid>/fd/N
// (spelled relative or with "." and ".." too). -1 for any other path.
int named_descriptor(std::string_view path);

// Where a write to path lands: symbolic links at the last component followed (at most 40 of
// them), relative link text taken from the link's own folder, stopping at a path that names a
// descriptor (named_descriptor), which is returned as it is. A missing final target is fine (a
// write creates it). False with *error set when a link cannot be read or the chain is too long.
bool resolve_write_target(std::string_view path, std::string* resolved, std::string* error);

enum class WriteTargetKind : std::uint8_t {
  file,        // a regular file or a name not yet taken: replaced whole, or made
  descriptor,  // a descriptor the run was given (platform/given_descriptors.h), open for writing:
               // written in place
  device,      // a character device (/dev/null, a terminal): written in place
  fifo,        // a named pipe: written in place, when a reader is there
  refused,     // a folder, block device or socket, a descriptor not given or not open for writing,
               // a bad link, one of the run's own files (platform/run_files.h)
};

struct WriteTarget {
  WriteTargetKind kind = WriteTargetKind::refused;
  std::string path;     // where the links led: what to open or replace
  int descriptor = -1;  // for descriptor: the one to write through (given_descriptor)
  std::string reason;   // for refused: "cannot write <path as given>: <why>"
};

// What a write to path would meet. The null-device name ("NUL" in any letter case) is the
// null device. Nothing is opened or changed.
WriteTarget find_write_target(std::string_view path);

}  // namespace gbavantro::platform
