/*
 * Turns a requested, remembered or picked path into checked file bytes for the BIOS and the game
 * ROM. The routes differ in where the path comes from, while load_and_validate() judges the file
 * on each of them, by size first and digests after, and puts its verdict into an AssetResult.
 * resolve_asset() tries the sources in order and carries the reason a remembered path failed into
 * the final message. It does not write the remembered path itself; that is left to
 * remember_asset(), called once the caller's own checks have passed.
 */
#include "runner/config/asset_resolver.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <strings.h>
#include <system_error>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"
#include "host/host_platform.h"
#include "platform/exe_path.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "platform/remembered_path.h"
#include "runner/config/expected_digests.h"
#include "runner/config/file_read.h"

namespace gbavantro {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBiosSize = 16384;
// The zero bytes inside separate the strings of the list; the literal's own terminator after the
// last one supplies the empty string that ends it.
constexpr const char kBiosFilter[] = "GBA BIOS (*.bin;*.BIN)\0*.bin;*.BIN\0All Files (*.*)\0*.*\0";
constexpr const char kRomFilter[] = "GBA ROM (*.gba;*.GBA)\0*.gba;*.GBA\0All Files (*.*)\0*.*\0";
constexpr const char* kMismatchTail =
    "\n\nThis is not the recompiled-against image. Behavior is undefined; proceeding anyway.";
constexpr const char* kPickAgain = "\n\nPlease pick a different file.";

bool something_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

std::string hex32(std::uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

bool sha1_matches(const char* expected, const std::string& actual) {
  const std::string expected_text(expected);
  return expected_text.size() == actual.size() && ::strcasecmp(expected_text.c_str(), actual.c_str()) == 0;
}

std::string mismatch_text(const AssetSpec& spec, const AssetResult& r, bool has_sha1) {
  std::string text = std::string(spec.display_name) + " hash mismatch:\n  SHA-1 got " + r.sha1;
  if (has_sha1) text += "\n        expected " + std::string(spec.expected_sha1);
  text += "\n  CRC32 got " + hex32(r.crc32);
  if (spec.expected_crc32 != 0) text += "\n        expected " + hex32(spec.expected_crc32);
  return text;
}

std::string size_mismatch_text(const AssetSpec& spec, std::uint64_t size) {
  return std::string(spec.display_name) + " size mismatch: got " + std::to_string(size) + " bytes, expected " +
         std::to_string(spec.expected_size) + " bytes.";
}

// The verdict has three forms: ok alone, ok with a warning (the digests differ but the spec is not
// strict), or not ok with an error. A wrong size is an error even when the spec is not strict.
AssetResult load_and_validate(const std::string& path, const AssetSpec& spec) {
  AssetResult r;
  r.path = path;

  // The size is known before reading: a file of the wrong size is refused without loading it.
  std::uint64_t size_on_disk = 0;
  platform::ReadFailure failure;
  if (!platform::regular_file_size(path, &size_on_disk, &failure)) {
    r.error = "open failed: " + platform::printable(path) + ": " + failure.reason;
    return r;
  }
  // An empty file is let through here and left to the checks after reading, rather than being
  // called a size mismatch.
  if (size_on_disk != 0 && spec.expected_size != 0 && size_on_disk != spec.expected_size) {
    r.error = size_mismatch_text(spec, size_on_disk);
    return r;
  }
  std::string read_error;
  // The exact size bounds the read when one is demanded, else the maximum: 16384 bytes for the
  // BIOS, kMaxRomSize for the ROM.
  const std::uint64_t limit = spec.expected_size != 0 ? spec.expected_size
                              : spec.max_size != 0    ? spec.max_size
                                                      : kNoFileSizeLimit;
  r.bytes = read_file(path, &read_error, limit);
  if (!read_error.empty()) {
    r.error = read_error;
    r.bytes.clear();
    return r;
  }
  if (r.bytes.empty()) {
    r.error = "read failed: " + platform::printable(path) + ": empty";
    return r;
  }
  // Checked again because the file can change between the size query and the read.
  if (spec.expected_size != 0 && r.bytes.size() != spec.expected_size) {
    r.error = size_mismatch_text(spec, r.bytes.size());
    return r;
  }

  r.sha1 = gba::sha1(r.bytes.data(), r.bytes.size()).hex();
  r.crc32 = gba::crc32(r.bytes.data(), r.bytes.size());
  const bool crc_ok = spec.expected_crc32 == 0 || spec.expected_crc32 == r.crc32;
  const bool has_sha1 = spec.expected_sha1 != nullptr && spec.expected_sha1[0] != '\0';
  // Each digest counts only when the spec supplies it, and where both are supplied both must
  // agree: a matching SHA-1 with a wrong CRC-32 is still a mismatch, and a spec with neither
  // accepts the file.
  if (has_sha1 ? (sha1_matches(spec.expected_sha1, r.sha1) && crc_ok) : crc_ok) {
    r.ok = true;
    return r;
  }

  std::string text = mismatch_text(spec, r, has_sha1);
  if (spec.strict) {
    r.error = std::move(text);
  } else {
    r.warning = std::move(text) + kMismatchTail;
    r.ok = true;
  }
  return r;
}

// The folder of the program. A bare program name was found through the search path, and a
// relative one names the program from the folder the run started in, which a launcher run has
// left for the executable's own: for both, the folder is the one the kernel reports for the
// running executable, as the launcher's files and the window's key bindings take it.
fs::path executable_folder(const std::string& program_path) {
  if (program_path.empty()) return ".";
  const fs::path program(program_path);
  if (!program.is_absolute()) {
    const fs::path dir = platform::executable_dir();
    if (!dir.empty()) return dir;
    // Reached when the executable's folder is unknown: a bare "game" falls back to the current
    // folder, while "build/game" goes on to be made absolute from it.
    if (!program.has_parent_path()) return ".";
  }
  std::error_code ec;
  const fs::path absolute = fs::absolute(program, ec);
  return ec ? program.parent_path() : absolute.parent_path();
}

// Best effort: a remembered path that cannot be written only costs the next start a search.
// A file that already names the path is left alone, so an ordinary start writes nothing; a
// relative line names its file from the folder the run starts in.
void write_cache(const fs::path& cache_path, const std::string& path) {
  std::string error;
  if (platform::remember_path(cache_path.string(), path, {}, &error) == platform::RememberOutcome::failed) {
    std::fprintf(stderr, "[gbavantro:runtime] could not remember %s: %s\n", platform::printable(path).c_str(),
                 platform::printable(error).c_str());
  }
}

// A relative remembered path names a file from the folder the run starts in, not from the
// remembered-path file's folder: where it was looked for is said in full.
std::string looked_for(const std::string& remembered) {
  std::error_code ec;
  // Gives the whole path without ".." steps: "roms/../game.gba" from /data is shown as
  // /data/game.gba.
  const fs::path absolute = fs::absolute(remembered, ec);
  return ec ? remembered : absolute.lexically_normal().string();
}

std::string remembered_text(const std::string& remembered, const fs::path& cache_path) {
  return "the remembered path \"" + platform::printable(remembered) + "\" (from " +
         platform::printable(looked_for(cache_path.string())) + ")";
}

}  // namespace

AssetResult resolve_asset(const std::string& requested, const AssetSpec& spec, const std::string& program_path,
                          AssetDialogs& dialogs) {
  const fs::path cache_path = executable_folder(program_path) / spec.cache_file;

  // A path the user named is used or refused: never quietly swapped for a remembered one.
  if (!requested.empty()) {
    AssetResult r = load_and_validate(requested, spec);
    if (!r.ok) r.error = std::string(spec.display_name) + ": " + r.error;
    return r;
  }

  // A failed attempt below replaces this phrase, which becomes the middle of the "no file given
  // and ..." error.
  std::string not_remembered = "none remembered";
  if (spec.remember) {
    const platform::RememberedRead held = platform::read_remembered_path("[gbavantro:runtime]", cache_path.string());
    const std::string& remembered = held.line.path;
    // C file functions end a name at the first NUL, so such a line could open a different file
    // than it spells; it is refused, and the message quotes the raw line.
    if (held.line.holds_nul) {
      not_remembered = remembered_text(held.line.line, cache_path) + " was refused: it holds a NUL byte";
    } else if (something_exists(remembered)) {
      AssetResult r = load_and_validate(remembered, spec);
      // A digest warning travels back in the result unshown, as it does for a requested path; a
      // dialog announces it only after a pick.
      if (r.ok) return r;
      std::string why = std::move(r.error);
      // Size errors end in a full stop: "expected 16384 bytes." must lose it before "; name one
      // with" follows.
      if (!why.empty() && why.back() == '.') why.pop_back();  // the sentence goes on
      not_remembered = remembered_text(remembered, cache_path) + " was refused: " + why;
    } else if (!remembered.empty()) {
      not_remembered = remembered_text(remembered, cache_path) +
                       " is not there: looked for " + platform::printable(looked_for(remembered));
    }
  }

  if (!dialogs.can_ask()) {
    AssetResult none;
    none.error = std::string(spec.display_name) + ": no file given and " + not_remembered + "; name one with " +
                 spec.option_name + " (or in game.toml) and no desktop is there to ask.";
    return none;
  }
  const std::vector<DialogFilterEntry> filters = parse_dialog_filter(spec.dialog_filter);
  // Ends in two ways only: a file that passes, or a cancelled dialog. A rejected pick shows its
  // reason and asks again, without a limit on the tries.
  for (;;) {
    const std::optional<std::string> chosen = dialogs.open_file(spec.dialog_title, filters);
    if (!chosen) {
      AssetResult cancelled;
      cancelled.error = std::string(spec.display_name) + ": no file selected (dialog cancelled).";
      return cancelled;
    }
    AssetResult r = load_and_validate(*chosen, spec);
    if (r.ok) {
      if (!r.warning.empty()) dialogs.message(spec.display_name, r.warning, MessageIcon::warning);
      return r;
    }
    dialogs.message(spec.display_name, r.error + kPickAgain, MessageIcon::error);
  }
}

void remember_asset(const AssetSpec& spec, const std::string& program_path, const std::string& path) {
  // Built from the same folder and file name that resolve_asset() reads, so the next start finds
  // what is written here.
  if (spec.remember && !path.empty()) write_cache(executable_folder(program_path) / spec.cache_file, path);
}

AssetResult resolve_asset(const std::string& requested, const AssetSpec& spec, const std::string& program_path) {
  return resolve_asset(requested, spec, program_path, desktop_asset_dialogs());
}

AssetResult validate_asset_path(const std::string& path, const AssetSpec& spec) {
  AssetResult r;
  if (path.empty()) {
    r.error = std::string(spec.display_name) + ": no file selected.";
    return r;
  }
  platform::ReadFailure failure;
  std::uint64_t size = 0;
  // Asked first to give a missing path or a folder a short plain message; load_and_validate()
  // queries the size again on its own.
  if (!platform::regular_file_size(path, &size, &failure)) {
    r.path = path;
    r.error = std::string(spec.display_name) + ": file is missing or is not a regular file.";
    return r;
  }
  return load_and_validate(path, spec);
}

AssetSpec bios_asset_spec(const Args& args) {
  AssetSpec spec;
  spec.display_name = "GBA BIOS";
  spec.dialog_filter = kBiosFilter;
  spec.dialog_title = "Select your GBA BIOS dump (gba_bios.bin)";
  spec.cache_file = "bios.cfg";
  spec.option_name = "--bios";
  spec.expected_size = kBiosSize;
  // default_args() already fills in the built-in digest, so the fallback serves a record whose
  // field is empty. Otherwise the pointer reaches into args.
  spec.expected_sha1 = args.bios_sha1.empty() ? expected_digests().bios_sha1 : args.bios_sha1.c_str();
  spec.expected_crc32 = args.bios_crc32;
  spec.strict = false;
  spec.remember = true;
  return spec;
}

AssetSpec rom_asset_spec(const Args& args) {
  AssetSpec spec;
  // The spec keeps bare pointers into args, here and for the digest, so neither string may be
  // changed while the spec is in use.
  spec.display_name = args.short_name.empty() ? "game ROM" : args.short_name.c_str();
  spec.dialog_filter = kRomFilter;
  spec.dialog_title = "Select the game ROM (.gba)";
  spec.cache_file = "rom.cfg";
  spec.option_name = "--rom";
  // No single size is demanded, as ROMs differ in length; max_size below bounds the read instead.
  spec.expected_size = 0;
  spec.expected_sha1 = args.rom_sha1.c_str();
  spec.expected_crc32 = args.rom_crc32;
  spec.strict = false;
  spec.remember = true;
  spec.max_size = kMaxRomSize;
  return spec;
}

}  // namespace gbavantro
