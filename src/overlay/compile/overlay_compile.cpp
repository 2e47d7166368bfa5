/*
 * Turns one guest function into a loaded library, trying the cache folder before running a
 * compiler. The source is emitted on either path, because its end address bounds the bytes whose
 * CRC goes into the cache name and its text goes into the digest a cached library must match. A
 * refused cache entry falls through to a compile, which happens in a build folder inside the cache
 * folder and reaches the cache by renames. The map of build folders is the state shared between
 * calls; a mutex guards it.
 */
#include "overlay/compile/overlay_compile.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "gba/digest/crc32.h"
#include "overlay/compile/overlay_digest.h"
#include "overlay/compile/overlay_emit.h"
#include "overlay/compile/overlay_process.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

// A stem takes 8 + 1 + 8 + 1 + 1 = 19 characters and a terminator, so 20 bytes are used.
constexpr std::size_t kStemBuffer = 32;
// mkdtemp requires the name to end in six X characters, which it replaces.
constexpr const char* kBuildFolderPattern = ".build-XXXXXX";

// One private build folder per cache folder and process, made at its first compile: two
// processes sharing a cache never write the same temporary file.
std::mutex build_folders_mutex;
std::map<std::string, std::string> build_folders;  // cache folder -> build folder

std::string build_folder_for(const std::string& cache_dir) {
  std::lock_guard<std::mutex> lock(build_folders_mutex);
  const auto it = build_folders.find(cache_dir);
  if (it != build_folders.end()) return it->second;
  std::string pattern = (fs::path(cache_dir) / kBuildFolderPattern).string();
  // mkdtemp rewrites pattern in place, so from here on it holds the real folder name. A failure is
  // not recorded in the map, so the next compile for this cache folder tries again.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  build_folders.emplace(cache_dir, pattern);
  return pattern;
}

// For example, pc 0x08000100 with CRC 0x1A2B in Thumb state gives "08000100_00001A2B_t".
std::string stem_of(std::uint32_t pc, std::uint32_t crc, bool thumb) {
  char stem[kStemBuffer];
  std::snprintf(stem, sizeof stem, "%08X_%08X_%c", pc, crc, thumb ? 't' : 'a');
  return stem;
}

void set_error(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
}

bool write_source(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

// The build digest of this function as the backend would compile it now; empty when the
// compiler cannot be found or read, which no sidecar can match.
std::string current_build_digest(const std::string& source, const CompilerCommand& cmd) {
  CompilerIdentity compiler;
  if (!resolve_compiler_identity(cmd.argv.front(), &compiler)) return {};
  return overlay_build_digest(source, compiler, cmd.argv);
}

// Each check runs only when those before it passed, so the printed reason is the first failure.
// The refusal goes to stderr and not to the caller's error text, because the caller may still
// compile.
bool cached_library_trusted(const std::string& library, const std::string& cache_dir, const std::string& build_digest) {
  std::string reason;
  bool trusted = overlay_cache_folders_private(cache_dir, &reason);
  if (trusted && build_digest.empty()) {
    reason = "the compiler cannot be found or read";
    trusted = false;
  }
  if (trusted) trusted = overlay_digest_matches(library, build_digest, &reason);
  if (!trusted) std::fprintf(stderr, "self_heal: cached overlay %s refused: %s.\n", library.c_str(), reason.c_str());
  return trusted;
}

// A cache hit needs the cache_ paths alone; the build folder paths stay empty until a compile is
// certain.
struct BuildPaths {
  std::string folder;
  std::string source, log, library;              // inside the build folder
  std::string cache_source, cache_log, cache_library;
};

// Compiles in the build folder and loads the result from there, before anything reaches the
// cache: the library loaded is the one our compiler wrote into a folder only we can write.
bool compile_and_load(const BuildPaths& paths, const std::string& source, const CompilerCommand& cmd,
                      HealBackend backend, std::uint32_t pc, const GbaOverlayCallbacks* callbacks, void** module,
                      OverlayEntry* fn, std::string* error) {
  if (!write_source(paths.source, source)) {
    set_error(error, "cannot write " + paths.cache_source);
    return false;
  }
  CompilerIdentity compiler;
  // The resolved path is both the file that runs and the path hashed into the digest. When
  // resolving fails, the bare name is passed on and posix_spawnp looks it up on PATH.
  const std::string program = resolve_compiler_identity(cmd.argv.front(), &compiler) ? compiler.path : cmd.argv.front();
  std::string start_error;
  // The command names its files without a folder, so they land in the build folder only because
  // that is the child's working folder.
  const int code = run_process(cmd.argv, program, paths.folder, paths.log, &start_error);
  // Source and log stay in the cache for inspection, whatever the outcome.
  std::error_code ec;
  fs::rename(paths.source, paths.cache_source, ec);
  fs::rename(paths.log, paths.cache_log, ec);
  // The code is -1 when the compiler did not start or ran out of time, and start_error is filled
  // only then. A compiler ended by signal 11 reports 128 + 11 = 139.
  if (code != 0) {
    std::string text = std::string(heal_backend_name(backend)) + " exit " + std::to_string(code) + " compiling " +
                       paths.cache_source + " \xE2\x80\x94 see " + paths.cache_log;
    if (!start_error.empty()) text += " (" + start_error + ")";
    set_error(error, std::move(text));
    // A compiler that failed or was killed may have left a partial library behind.
    fs::remove(paths.library, ec);
    return false;
  }
  if (!load_and_resolve(paths.library, pc, callbacks, module, fn, error)) {
    fs::remove(paths.library, ec);
    return false;
  }
  // Sidecar first, then the library: a process that finds the library finds its sidecar. A
  // library whose sidecar could not be written stays out of the cache (it serves this run).
  const auto library_sha1 = overlay_file_sha1(paths.library);
  if (!library_sha1 || !overlay_write_digest(paths.cache_library, *library_sha1,
                                             overlay_build_digest(source, compiler, cmd.argv), nullptr)) {
    // Unlinking the file does not undo the mapping dlopen made, so module and fn stay usable and
    // the call still succeeds.
    fs::remove(paths.library, ec);
    return true;
  }
  // The build folder lies inside the cache folder, so this is normally a rename within one file
  // system, which replaces an older library of that name in one step.
  fs::rename(paths.library, paths.cache_library, ec);
  // A failed rename is an error only when the cache holds no library of this name. Otherwise the
  // module already loaded from the build folder serves this run.
  if (ec && !fs::exists(paths.cache_library)) {
    set_error(error, "rename " + paths.library + " -> " + paths.cache_library + " failed: " + ec.message());
    ::dlclose(*module);
    return false;
  }
  return true;
}

}  // namespace

// Works on local module and fn variables and fills *out only at the end, so a failure leaves the
// caller's result alone. Unlike error, out must not be null.
bool overlay_compile_one(const OverlayWorkItem& item, const std::string& cache_dir,
                         const GbaOverlayCallbacks* callbacks, bool allow_compile, HealBackend backend,
                         OverlayCompiled* out, std::string* error) {
  const bool own_copy = !item.image_copy.empty();
  const std::uint8_t* image = own_copy ? item.image_copy.data() : item.image;
  const std::uint64_t image_size = own_copy ? item.image_copy.size() : item.image_size;
  if (image == nullptr || image_size == 0) {
    set_error(error, "no code image for the overlay function");
    return false;
  }
  // The first test keeps the subtraction from wrapping below zero. With base 0x02000000 and size
  // 0x100, pc 0x020000FF passes and 0x02000100 is refused.
  if (item.pc < item.base || item.pc - item.base >= image_size) {
    set_error(error, "overlay PC is outside the supplied code image");
    return false;
  }
  std::uint32_t end = 0;
  const std::string source = emit_overlay_c(item.pc, item.thumb, image, image_size, item.base, &end);
  if (source.empty() || end <= item.pc) {
    set_error(error, "function finder found no entry at the miss PC");
    return false;
  }
  // end is one past the last byte, so an offset equal to the image size is still allowed. This
  // must hold before the CRC below reads up to end.
  if (end - item.base > image_size) {
    set_error(error, "overlay function extends past the supplied code image");
    return false;
  }
  // Only the function's own bytes are hashed, so a change elsewhere in a RAM region keeps the
  // name. The build digest covers the whole emitted source as well.
  const std::uint32_t crc = gba::crc32(image + (item.pc - item.base), end - item.pc);
  const std::string stem = stem_of(item.pc, crc, item.thumb);
  // Bare file names keep the random build folder name out of the arguments. The digest covers
  // those arguments, so a full path here would make it differ from process to process.
  const CompilerCommand cmd = overlay_compiler_command(backend, stem + ".so", stem + ".c");

  BuildPaths paths;
  paths.cache_library = (fs::path(cache_dir) / (stem + ".so")).string();
  paths.cache_source = (fs::path(cache_dir) / (stem + ".c")).string();
  paths.cache_log = (fs::path(cache_dir) / (stem + ".log")).string();

  void* module = nullptr;
  OverlayEntry fn = nullptr;
  std::error_code ec;
  bool loaded = false;
  // The compiler is resolved and the digest computed only if a library of this name exists.
  if (fs::exists(paths.cache_library, ec) &&
      cached_library_trusted(paths.cache_library, cache_dir, current_build_digest(source, cmd))) {
    // A load failure here ends the request without a compile. On a version mismatch
    // load_and_resolve also deletes the entry, so a later request can build it anew.
    if (!load_and_resolve(paths.cache_library, item.pc, callbacks, &module, &fn, error)) return false;
    loaded = true;
  }
  if (!loaded) {
    // This is also reached when a cached library was refused; the reason is then on stderr.
    if (!allow_compile) {
      set_error(error, "no cached DLL (load-only)");
      return false;
    }
    // The cache folder must exist first, since mkdtemp does not create parent folders.
    overlay_make_private_dirs(cache_dir);
    paths.folder = build_folder_for(cache_dir);
    if (paths.folder.empty()) {
      set_error(error, "cannot write " + paths.cache_source);
      return false;
    }
    paths.source = (fs::path(paths.folder) / (stem + ".c")).string();
    paths.log = (fs::path(paths.folder) / (stem + ".log")).string();
    paths.library = (fs::path(paths.folder) / (stem + ".so")).string();
    if (!compile_and_load(paths, source, cmd, backend, item.pc, callbacks, &module, &fn, error)) return false;
  }
  *out = OverlayCompiled{item.pc, item.thumb, crc, end, module, fn};
  return true;
}

void overlay_remove_build_folders() {
  std::lock_guard<std::mutex> lock(build_folders_mutex);
  std::error_code ec;
  for (const auto& [cache_dir, folder] : build_folders) fs::remove_all(folder, ec);
  // Without this, a later compile would be handed a folder that no longer exists.
  build_folders.clear();
}

}  // namespace gbavantro
