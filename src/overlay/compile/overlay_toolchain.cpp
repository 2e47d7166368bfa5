/*
 * Chooses the compiler backend for overlays, builds the argument vector that runs it, and
 * identifies the executable behind that vector's first element. The backend choice looks at the
 * environment first, then at the toolchain folder, then at PATH; the chosen value decides the
 * flags in overlay_compiler_command. Identification is a separate path: it finds the program by
 * execvp's rules, resolves links and hashes the bytes. Two results last for the process, the PATH
 * probe and a mutex-guarded digest memo, while the environment switches are read again at each
 * call.
 */
#include "overlay/compile/overlay_toolchain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "gba/digest/sha1.h"
#include "platform/env_switch.h"
#include "platform/exe_path.h"
#include "platform/regular_file.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

// PATH entries longer than this are skipped, as the probe formats each candidate into a buffer
// of 512 bytes.
constexpr std::size_t kMaxPathEntry = 479;
constexpr const char* kProbeNames[] = {"g++", "gcc", "cc", "clang"};
constexpr const char* kDefaultTcc = "tcc";
constexpr const char* kDefaultCxx = "g++";
// glibc's execvp search list when PATH is unset.
constexpr const char* kDefaultSearchPath = "/bin:/usr/bin";
// A compiler executable larger than this is not hashed (and so not trusted).
constexpr std::uintmax_t kMaxCompilerBytes = 1ull << 30;

std::string generic(const fs::path& p) { return p.generic_string(); }

// Empty when the executable's folder is unknown. Joining anyway would give the relative path
// "overlay_toolchain", which would be looked up in whatever the working directory happens to be.
fs::path toolchain_dir() {
  const std::string dir = exe_dir();
  return dir.empty() ? fs::path{} : fs::path(dir) / "overlay_toolchain";
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a compiler counts. The S_ISREG test is needed
  // because directories usually carry the execute bit too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file execvp would run for `program`.
std::optional<std::string> search_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  // As with execvp, a name containing a slash is taken as a path and PATH is not searched.
  if (program.find('/') != std::string::npos) {
    return is_executable_file(program) ? std::optional<std::string>(program) : std::nullopt;
  }
  const char* path_env = std::getenv("PATH");
  // The default applies only when PATH is unset. A PATH that is set but empty is searched as one
  // empty entry, which gives "./" plus the program name.
  const std::string search = path_env != nullptr ? path_env : kDefaultSearchPath;
  std::size_t start = 0;
  // The comparison is <= so that a trailing colon still yields its empty entry: for "/bin:" the
  // second round starts at 5, the string's size, and tries the current directory.
  while (start <= search.size()) {
    const std::size_t colon = search.find(':', start);
    const std::size_t stop = colon == std::string::npos ? search.size() : colon;
    const std::string entry = search.substr(start, stop - start);
    const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + program;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::nullopt;
}

// What a file looked like when it was hashed. The digest is reused only while all four stat fields
// still match.
struct IdentityMemo {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  std::string sha1_hex;
};

std::optional<std::string> sha1_of_file(const std::string& path, std::uintmax_t size) {
  if (size > kMaxCompilerBytes) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  // The size comes from the caller's earlier stat, so a file that grew or shrank before it was
  // read is refused rather than hashed.
  if (!platform::read_regular_file(path, kMaxCompilerBytes, &bytes, nullptr) || bytes.size() != size) {
    return std::nullopt;
  }
  return gba::sha1(bytes.data(), bytes.size()).hex();
}

}  // namespace

const char* heal_backend_name(HealBackend backend) { return backend == HealBackend::tcc ? "tcc" : "gcc"; }

std::string exe_dir() { return platform::executable_dir().string(); }

std::string bundled_tcc_path() {
  const fs::path dir = toolchain_dir();
  if (dir.empty()) return {};
  const fs::path tcc = dir / "tcc" / "tcc";
  // With an error code, a folder that cannot be examined counts as having no tcc instead of
  // throwing.
  std::error_code ec;
  return fs::exists(tcc, ec) ? tcc.string() : std::string{};
}

bool overlay_bundled_tcc_available() { return !bundled_tcc_path().empty(); }

bool gcc_toolchain_available() {
  // Worked out once, during the loader's start-up, before the compile worker exists.
  static const bool available = [] {
    const char* path = std::getenv("PATH");
    // Unlike search_program, this probe has no default search list and does not read an empty
    // entry as the current directory. In "/a::/usr/bin" the entry lengths are 2, 0 and 8, and the
    // middle one is passed over.
    if (path == nullptr || path[0] == '\0') return false;
    const std::string search = path;
    std::size_t start = 0;
    while (start <= search.size()) {
      const std::size_t colon = search.find(':', start);
      const bool last = colon == std::string::npos;
      const std::size_t length = (last ? search.size() : colon) - start;
      if (length > kMaxPathEntry && last) return false;
      if (length != 0 && length <= kMaxPathEntry) {
        for (const char* name : kProbeNames) {
          const std::string candidate = search.substr(start, length) + "/" + name;
          if (platform::regular_file_opens(candidate)) return true;
        }
      }
      if (last) break;
      start = colon + 1;
    }
    return false;
  }();
  return available;
}

// An unrecognised value of the switch falls through to the automatic choice. The last return also
// covers a machine where nothing was found; the command then names plain "tcc".
HealBackend choose_heal_backend() {
  if (const auto forced = env::value("GBAVANTRO_HEAL_BACKEND"); forced && !forced->empty()) {
    if (*forced == "gcc") return HealBackend::gcc;
    if (*forced == "tcc" || *forced == "auto-no-gcc") return HealBackend::tcc;
  }
  if (overlay_bundled_tcc_available()) return HealBackend::tcc;
  if (gcc_toolchain_available()) return HealBackend::gcc;
  return HealBackend::tcc;
}

std::vector<std::string> overlay_include_args() {
  const fs::path toolchain = toolchain_dir();
  std::vector<std::string> toolchain_include;
  if (!toolchain.empty()) toolchain_include.push_back("-I" + generic(toolchain / "include"));
  const auto backend = env::value("GBAVANTRO_HEAL_BACKEND");
  // This value does more than select tcc: it also keeps the source tree's headers out, even where
  // that tree exists.
  if (backend && *backend == "auto-no-gcc" && !toolchain_include.empty()) return toolchain_include;

  // The runtime's own sources, where the program was built: a developer machine compiles
  // against the header it is editing.
  const fs::path root = GBAVANTRO_OVERLAY_SOURCE_ROOT;
  const std::vector<std::string> source_include = {"-I" + generic(root / "src" / "runtime" / "core"),
                                                   "-I" + generic(root / "src" / "armv4t")};
  std::error_code ec;
  if (fs::exists(root / "src" / "runtime" / "core" / "overlay_runtime_arm.h", ec)) return source_include;
  if (!toolchain_include.empty()) return toolchain_include;
  // Reached when neither the source header nor a toolchain folder is known, so the result always
  // holds at least one argument.
  return source_include;
}

CompilerCommand overlay_compiler_command(HealBackend backend, const std::string& output_name,
                                         const std::string& source_name) {
  CompilerCommand cmd;
  if (backend == HealBackend::tcc) {
    const auto configured = env::value("GBAVANTRO_HEAL_TCC");
    std::string compiler = configured && !configured->empty() ? *configured : bundled_tcc_path();
    if (compiler.empty()) compiler = kDefaultTcc;
    cmd.argv = {compiler, "-shared"};
  } else {
    const auto configured = env::value("GBAVANTRO_HEAL_CXX");
    const std::string compiler = configured && !configured->empty() ? *configured : kDefaultCxx;
    cmd.argv = {compiler, "-O2", "-std=gnu++17", "-fno-exceptions", "-fno-rtti", "-shared", "-fPIC"};
  }
  // The returned vector lives until the loop ends, so its strings can be moved out.
  for (std::string& include : overlay_include_args()) cmd.argv.push_back(std::move(include));
  cmd.argv.push_back("-o");
  cmd.argv.push_back(output_name);
  // -x affects only the inputs that follow it, so it has to stand before the source name. It makes
  // g++ read the source as C++ whatever its extension.
  if (backend != HealBackend::tcc) {
    cmd.argv.push_back("-x");
    cmd.argv.push_back("c++");
  }
  cmd.argv.push_back(source_name);
  return cmd;
}

// Writes *out only on success.
bool resolve_compiler_identity(const std::string& program, CompilerIdentity* out) {
  const std::optional<std::string> found = search_program(program);
  if (!found) return false;
  char resolved[PATH_MAX];
  // Resolving links first means that several names for one compiler share a single memo entry.
  if (::realpath(found->c_str(), resolved) == nullptr) return false;
  struct stat st {};
  if (::stat(resolved, &st) != 0) return false;

  // Hashing g++ for every cached library of a warm load would cost more than the loads; the
  // digest of an unchanged file (same inode, size and time) is kept for the process.
  static std::mutex memo_mutex;
  static std::map<std::string, IdentityMemo> memo;
  // Seconds and nanoseconds are joined into one number, so 5 s and 20 ns becomes 5000000020 and
  // two writes within the same second can still differ.
  const std::int64_t mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(memo_mutex);
    const auto it = memo.find(resolved);
    if (it != memo.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.size == st.st_size && it->second.mtime_ns == mtime_ns) {
      *out = CompilerIdentity{resolved, it->second.sha1_hex};
      return true;
    }
  }
  // Hashing runs without the lock, so a slow read does not hold up other lookups. Two threads may
  // then hash the same file at once; each stores its own result.
  const std::optional<std::string> digest = sha1_of_file(resolved, static_cast<std::uintmax_t>(st.st_size));
  if (!digest) return false;
  std::lock_guard<std::mutex> lock(memo_mutex);
  // Overwrites the entry of a file that has changed, so the memo holds one entry for each resolved
  // path.
  memo[resolved] = IdentityMemo{st.st_dev, st.st_ino, st.st_size, mtime_ns, *digest};
  *out = CompilerIdentity{resolved, *digest};
  return true;
}

}  // namespace gbavantro
