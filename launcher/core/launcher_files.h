// Remembered paths and the small file helpers of the launcher core. rom.cfg, disc.cfg and
// bios.cfg hold one path and "\n" (disc.cfg one path per disc of a set); readers take the first
// line. Every write goes through the atomic writer, and only when the text changes (a file that
// already names the path keeps its bytes: platform/remembered_path.h); an empty text removes the
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/core/launcher_records.h"

// Larger files are never read whole: identification and patching stop at this size.
inline constexpr std::uint64_t kLauncherMaxWholeFile = 1ull << 30;  // 1 GiB
inline constexpr std::size_t kRememberedPathChars = 1023;

extern "C" {

// The remembered path under name (the working folder first, then the executable's folder):
// 1 with the path in out (1024 characters), or 0. A first line naming a missing file is skipped.
int lm_try_cached_rom_name(const char* name, char* out);
// rom.cfg with the absolute path of a verified cartridge game (at the window's close).
void lm_persist_cart_rom(const LauncherModel* model);
// rom.cfg, disc.cfg and bios.cfg after a BIOS change or a setup step; the host's answer or 0.
int lm_persist_setup_sidecars(const LauncherModel* model);
int lm_cache_candidate_path(const char* folder, const char* name, char* out, std::size_t size);
void lm_write_sidecar_in_dir(const char* folder, const char* name, const char* text);
// Whole file into a malloc'd buffer the caller frees; 0 on failure or above the size cap.
int lm_read_whole_file(const char* path, std::uint8_t** out_buffer, std::size_t* out_size);
void lm_copy_file(const char* source, const char* destination);
int lm_path_stem(const char* path, char* out);  // out holds 128 characters
int lm_same_cache_name(const char* a, const char* b);
int lps_streq_ci(const char* a, const char* b);
void lm_inspect_tpak(LauncherModel* model, int port);

}  // extern "C"

namespace launcher_files {

// The executable's folder as the remembered-path code sees it. Tests point it at a temporary
// folder so that nothing is written beside the build outputs; "" restores the real one.
void set_executable_dir_for_tests(const std::string& folder);
std::string executable_dir();

// The working folder joined with a relative path, lexically (no symbolic link is resolved);
// an absolute path unchanged; "" for "" or when the working folder cannot be read.
std::string absolute_path(const char* path);

// A regular file (symbolic links followed) that opens for reading.
bool readable(const char* path);

// The size of the regular file at path, or -1 when it cannot be opened: missing, unreadable, or
// a folder, FIFO or device in its place (named once on stderr). Never blocks, so a view may ask
// every frame.
long long size_or_none(const char* path);

// The part after the last '/' or '\'.
const char* file_name_part(const char* path);

// text + "\n" written atomically to path when the file does not already hold it (one path:
// names it), or the file removed when text is empty.
void write_or_remove(const std::string& path, const char* text);

}  // namespace launcher_files
