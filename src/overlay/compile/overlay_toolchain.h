// Where the overlay compilers come from and how they are run: the backend choice of a run, the
// toolchain folder beside the executable, include folders, the argument vector of each backend
// and the identity of the compiler executable that the digest sidecar records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbavantro {

enum class HealBackend : std::uint8_t { gcc = 0, tcc = 1 };

// "tcc" for tcc, "gcc" for every other value: names the cache folders and appears in messages.
const char* heal_backend_name(HealBackend backend);

// GBAVANTRO_HEAL_BACKEND ("gcc"; "tcc" or "auto-no-gcc"), else the toolchain tcc when present,
// else g++ when a compiler is on PATH, else tcc from PATH.
HealBackend choose_heal_backend();

bool overlay_bundled_tcc_available();
// The folder of the running executable, or empty.
std::string exe_dir();
// <exe dir>/overlay_toolchain/tcc/tcc when it exists, else empty.
std::string bundled_tcc_path();
// The include folders, each as one "-I<folder>" argument.
std::vector<std::string> overlay_include_args();
// Whether g++, gcc, cc or clang sits in a PATH entry; worked out once per process.
bool gcc_toolchain_available();

// One compiler run: argv[0] is the compiler as configured (a name looked up on PATH, or a
// path). Source and output are named relative to the build folder the compiler runs in, so
// the vector is the same for every build of one function.
struct CompilerCommand {
  std::vector<std::string> argv;
};
CompilerCommand overlay_compiler_command(HealBackend backend, const std::string& output_name,
                                         const std::string& source_name);

// The compiler executable that argv[0] names: its resolved absolute path and the SHA-1 of its
// bytes. False when it cannot be found or read.
struct CompilerIdentity {
  std::string path;
  std::string sha1_hex;
};
bool resolve_compiler_identity(const std::string& program, CompilerIdentity* out);

}  // namespace gbavantro
