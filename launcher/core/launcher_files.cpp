/*
 * Finds, reads and writes the files in which the launcher remembers paths, and offers small path
 * and file helpers. A lookup runs from lm_try_cached_rom_name through accept_remembered and
 * first_line, first for the name as given and then for the candidate that lm_cache_candidate_path
 * builds in the executable's folder. A write runs from lm_write_sidecar_in_dir to write_or_remove,
 * which leaves an unchanged file alone. The one state kept here is the test override of the
 * executable's folder, which executable_dir consults on each call.
 */
#include "launcher/core/launcher_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "launcher/core/launcher_text.h"
#include "platform/atomic_file.h"
#include "platform/exe_path.h"
#include "platform/regular_file.h"
#include "platform/remembered_path.h"

namespace launcher_files {
namespace {

// A function-local static is built on first use, so a call made during static initialisation
// elsewhere still finds a valid string.
std::string& exe_dir_override() {
  static std::string folder;
  return folder;
}

}  // namespace

void set_executable_dir_for_tests(const std::string& folder) { exe_dir_override() = folder; }

std::string executable_dir() {
  if (!exe_dir_override().empty()) return exe_dir_override();
  return gbavantro::platform::executable_dir().string();
}

std::string absolute_path(const char* path) {
  if (launcher_text::empty(path)) return {};
  std::error_code ec;
  const std::filesystem::path p(path);
  if (p.is_absolute()) return p.string();
  // The error_code form reports a vanished working folder without throwing.
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (ec) return {};
  return (cwd / p).string();
}

bool readable(const char* path) { return !launcher_text::empty(path) && gbavantro::platform::regular_file_opens(path); }

long long size_or_none(const char* path) {
  if (launcher_text::empty(path)) return -1;
  std::uint64_t size = 0;
  gbavantro::platform::ReadFailure failure;
  // An empty file gives 0, which callers can tell apart from the -1 of a failure.
  if (gbavantro::platform::regular_file_size(path, &size, &failure)) return static_cast<long long>(size);
  gbavantro::platform::report_misplaced("[gbavantro:launcher]", path, failure);
  return -1;
}

// Returns a pointer into path, valid only as long as path is. "C:\g\a.gba" gives "a.gba"; a path
// ending in a separator gives "".
const char* file_name_part(const char* path) {
  if (path == nullptr) return "";
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

void write_or_remove(const std::string& path, const char* text) {
  if (launcher_text::empty(text)) {
    // The error code is ignored on purpose here: a file that is already gone is the wanted result.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return;
  }
  std::string error;
  if (std::strchr(text, '\n') == nullptr) {
    // One path: a file that already names it keeps its bytes, its notes and its time.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    gbavantro::platform::remember_path(path, text, folder, &error);
    return;
  }
  // Several paths, as for a disc set, are compared as a whole: "a\nb" is stored as "a\nb\n", and
  // equal content is not written again.
  const std::string content = std::string(text) + "\n";
  std::string current;
  if (gbavantro::platform::read_regular_text(path, gbavantro::platform::kMaxTextFileSize, &current, nullptr) &&
      current == content) {
    return;
  }
  gbavantro::platform::write_file_atomic(path, content, &error);
}

}  // namespace launcher_files

using launcher_files::readable;

namespace {

constexpr std::size_t kSidecarPathChars = 1099;
constexpr std::size_t kCopyBlock = 8192;
// One less than the 128 characters callers provide, leaving room for the NUL.
constexpr std::size_t kStemChars = 127;

// The path a remembered-path file names (first line, byte-order mark and line end aside); ""
// when unreadable, larger than a remembered-path file may be, holding a NUL byte, or when the
// line is longer than a remembered path (a cut path would name some other file).
std::string first_line(const char* path) {
  std::string line = gbavantro::platform::read_remembered_path("[gbavantro:launcher]", path).line.path;
  return line.size() > kRememberedPathChars ? std::string{} : line;
}

// out changes only on success, so a failed first attempt leaves it clean for the next. It must
// hold kRememberedPathChars + 1 characters.
bool accept_remembered(const char* file, char* out) {
  const std::string path = first_line(file);
  if (path.empty() || !readable(path.c_str())) return false;
  launcher_text::copy(out, kRememberedPathChars + 1, path.c_str());
  return true;
}

}  // namespace

extern "C" {

int lps_streq_ci(const char* a, const char* b) { return launcher_text::equal_ignoring_case(a, b) ? 1 : 0; }

// Folder "/opt/v" and name "rom.cfg" give "/opt/v/rom.cfg", which needs a size of at least 15 with
// the NUL. A result that does not fit returns 0 and leaves out untouched.
int lm_cache_candidate_path(const char* folder, const char* name, char* out, std::size_t size) {
  if (launcher_text::empty(name) || out == nullptr || size == 0) return 0;
  // A name with a separator or a drive prefix such as "C:x" already says where it lies, so the
  // folder is not put before it.
  const bool has_folder = std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr ||
                          (std::strlen(name) > 2 && name[1] == ':');
  std::string path = (has_folder || launcher_text::empty(folder)) ? std::string(name)
                                                                  : std::string(folder) + "/" + name;
  if (path.size() >= size) return 0;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

int lm_try_cached_rom_name(const char* name, char* out) {
  if (launcher_text::empty(name) || out == nullptr) return 0;
  if (accept_remembered(name, out)) return 1;
  char candidate[kRememberedPathChars + 1];
  const std::string folder = launcher_files::executable_dir();
  if (lm_cache_candidate_path(folder.c_str(), name, candidate, sizeof candidate) &&
      accept_remembered(candidate, out)) {
    return 1;
  }
  return 0;
}

// An empty folder leaves the name relative to the working folder. A path over the limit is
// dropped, not cut, since a cut one would name another file.
void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* text) {
  if (launcher_text::empty(name)) return;
  std::string path;
  if (!launcher_text::empty(folder)) {
    path = folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
  }
  path += name;
  if (path.size() > kSidecarPathChars) return;
  launcher_files::write_or_remove(path, text);
}

int lm_read_whole_file(const char* path, std::uint8_t** out_buffer, std::size_t* out_size) {
  if (launcher_text::empty(path) || out_buffer == nullptr || out_size == nullptr) return 0;
  std::uint64_t size = 0;
  const gbavantro::platform::FdCloser file{
      gbavantro::platform::open_regular_file_within(path, kLauncherMaxWholeFile, &size, nullptr)};
  if (file.fd < 0) return 0;
  // malloc(0) may return null, which would pass for a failure, so an empty file gets one byte.
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (buffer == nullptr || !gbavantro::platform::read_exactly(file.fd, buffer, size, nullptr)) {
    // free accepts null, so this branch serves both a failed allocation and a failed read. The out
    // parameters are set only after both succeed.
    std::free(buffer);
    return 0;
  }
  *out_buffer = buffer;
  *out_size = static_cast<std::size_t>(size);
  return 1;
}

void lm_copy_file(const char* source, const char* destination) {
  if (launcher_text::empty(source) || launcher_text::empty(destination)) return;
  // The source is opened first: "wb" empties the destination, which must not happen when there is
  // nothing to copy.
  const gbavantro::platform::FdCloser in{gbavantro::platform::open_regular_file(source, nullptr)};
  if (in.fd < 0) return;
  std::FILE* out = std::fopen(destination, "wb");
  if (out == nullptr) return;
  std::vector<char> block(kCopyBlock);
  for (;;) {
    const ssize_t n = ::read(in.fd, block.data(), block.size());
    // A read interrupted by a signal is tried again, not taken as the end of the file.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || std::fwrite(block.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) break;
  }
  std::fclose(out);
}

// "roms/Final Game.v2.GBA" gives "final game.v2" and returns 13. A null path gives an empty stem
// and 0.
int lm_path_stem(const char* path, char* out) {
  if (out == nullptr) return 0;
  const char* name = launcher_files::file_name_part(path);
  std::size_t n = std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  // A leading dot is part of the name, so ".hidden" keeps all of it.
  if (dot != nullptr && dot != name) n = static_cast<std::size_t>(dot - name);
  if (n > kStemChars) n = kStemChars;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = name[i];
    // Only ASCII letters are folded, so the result does not depend on the locale and UTF-8 bytes
    // pass unchanged.
    out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[n] = '\0';
  return static_cast<int>(n);
}

// Folders and case are ignored: "a/Game.gba" and "b/game.GBA" match. An empty name matches
// nothing, not even another empty one.
int lm_same_cache_name(const char* a, const char* b) {
  if (launcher_text::empty(a) || launcher_text::empty(b)) return 0;
  return launcher_text::equal_ignoring_case(launcher_files::file_name_part(a), launcher_files::file_name_part(b));
}

void lm_inspect_tpak(LauncherModel* model, int port) {
  constexpr int kPorts = 4;
  if (model == nullptr || port < 0 || port >= kPorts) return;
  // Cleared before any early return, so a removed or rejected ROM cannot leave the previous result
  // in the port.
  model->tpak_info[port] = VantroLauncherCTpakInfo{};
  model->tpak_ok[port] = false;
  const char* rom = model->settings.tpak_rom_path[port];
  if (model->inspect_tpak_fn == nullptr || rom[0] == '\0') return;
  const char* save = model->settings.tpak_save_path[port];
  VantroLauncherCTpakInfo info{};
  // A port without a save passes null, not "". The answer is stored only when the host accepts the
  // ROM.
  if (model->inspect_tpak_fn(rom, save[0] != '\0' ? save : nullptr, &info) != 0) {
    model->tpak_info[port] = info;
    model->tpak_ok[port] = true;
  }
}

}  // extern "C"
