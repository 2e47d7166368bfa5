// Trust in the overlay cache. A library is only ever loaded from the cache when the sidecar our
// own compile wrote beside it (<library>.digest) still matches both the library's bytes and what
// would build it now (emitted source, compiler executable, argument vector), and when every
// folder from the ROM-digest folder down belongs to this user and is writable by no one else.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "overlay/compile/overlay_toolchain.h"

namespace gbavantro {

// Hex SHA-1 over the source text, the compiler's resolved path and digest, and each argument,
// every piece framed by its length.
std::string overlay_build_digest(const std::string& source, const CompilerIdentity& compiler,
                                 const std::vector<std::string>& argv);

// Hex SHA-1 of a file's bytes; nullopt when it cannot be read.
std::optional<std::string> overlay_file_sha1(const std::string& path);

// Writes <library_path>.digest through the atomic writer.
bool overlay_write_digest(const std::string& library_path, const std::string& library_sha1,
                          const std::string& build_digest, std::string* error);

// True when the sidecar exists, is well formed and both digests match; else *reason says why.
bool overlay_digest_matches(const std::string& library_path, const std::string& build_digest, std::string* reason);

// The backend folder <base>/<rom sha1>/<backend>/linux-x64/abi5-ram3 and its parents up to the
// ROM-digest folder: real folders (no links), owned by this user, not writable by group or others.
bool overlay_cache_folders_private(const std::string& cache_dir, std::string* reason);

// Creates every missing folder of the path with mode 0700. Errors are left to the writes that
// follow.
void overlay_make_private_dirs(const std::string& dir);

}  // namespace gbavantro
