/*
 * Turns the configuration file and its region overlays into fields of Args. The main file is
 * applied first and names the region; each overlay found is then applied over it, so the last file
 * to set a field wins. Lines go through comment cutting, trimming and unquoting before apply_key
 * hands them to the handler of the current table. Unknown tables and keys are ignored, while a bad
 * save type, a bad save size or a NUL in a path stops the whole load.
 */
#include "runner/config/game_config.h"

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "runner/config/save_config.h"
#include "runner/config/text_parse.h"

namespace gbavantro {
namespace {

constexpr int kMaxWidescreenExtra = 1073741703;  // largest N with 2*N + 240 in an int32
constexpr const char* kOverlayFolder = "config";
constexpr const char* kOverlayExtension = ".toml";

// What the handlers of one file share. region is null while an overlay is read; error is never
// null, because apply_toml_file puts a scratch string in place of a missing one.
struct KeyContext {
  std::filesystem::path folder;  // where relative path values point from
  std::string file_text;         // the file's path for messages
  Args* args;
  std::string* region;
  std::string* error;
};

// Everything from the first '#' outside a double-quoted run on is a comment. Quotes are not
// escaped: every '"' toggles, so a lone quote makes the rest of the line part of a string.
std::string_view cut_comment(std::string_view line) {
  bool in_string = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      in_string = !in_string;
    } else if (line[i] == '#' && !in_string) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Strips one pair of quotes; the length test keeps a lone '"' from counting as both ends. TBD,
// quoted or bare, becomes empty: path and [save] keys then keep their earlier value, but a sha1
// key is set to empty.
std::string unquote(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  if (value == "TBD") value.clear();  // placeholder of a not-yet-known value
  return value;
}

// Case-sensitive, and anything else is false: "True" or "yes" switches an option off rather than
// leaving it alone.
bool is_true(const std::string& value) { return value == "true" || value == "1"; }

void apply_game(const std::string& key, const std::string& value, KeyContext& ctx) {
  if (key == "short_name") {
    ctx.args->short_name = value;
  } else if (key == "default_region" && ctx.region) {
    *ctx.region = value;
  }
}

void apply_bios(const std::string& key, const std::string& value, KeyContext& ctx) {
  Args& a = *ctx.args;
  if (key == "path") {
    // An empty path keeps the one already set, so an overlay cannot clear it.
    if (!value.empty()) a.bios_path = resolve_config_path(ctx.folder, value);
  } else if (key == "sha1") {
    a.bios_sha1 = lower_ascii(value);
  } else if (key == "crc32") {
    a.bios_crc32 = parse_hex_u32(value);
  } else if (key == "hle") {
    a.bios_hle = is_true(value);
  } else if (key == "hle_keep_intro") {
    a.bios_hle_keep_intro = is_true(value);
  } else if (key == "skip_intro") {
    a.bios_skip_intro = is_true(value) ? 1 : 0;
  }
}

void apply_rom(const std::string& key, const std::string& value, KeyContext& ctx) {
  Args& a = *ctx.args;
  if (key == "path") {
    if (!value.empty()) a.rom_path = resolve_config_path(ctx.folder, value);
  } else if (key == "sha1") {
    a.rom_sha1 = lower_ascii(value);
  } else if (key == "crc32") {
    a.rom_crc32 = parse_hex_u32(value);
  }
}

bool apply_save(const std::string& key, const std::string& value, KeyContext& ctx) {
  Args& a = *ctx.args;
  // Holds for every [save] key: an empty value neither changes a field nor counts as an error.
  if (value.empty()) return true;
  if (key == "path") {
    a.save_path = resolve_config_path(ctx.folder, value);
  } else if (key == "type") {
    // Parsed into a local, so a refused name leaves save_type as it was.
    gba::SaveType type{};
    if (!parse_save_type(value, &type)) {
      *ctx.error = "invalid [save].type value \"" + platform::printable(value) + "\" in " +
                   platform::printable(ctx.file_text) +
                   " (expected sram|eeprom|flash512|flash1m)";
      return false;
    }
    a.save_type = type;
  } else if (key == "size") {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so a stale ERANGE would
    // refuse a good size. Base 0 takes 32768, 0x8000 and the octal 0100000 as the same number.
    errno = 0;
    // strtoull takes "-1" as its wrapped value; a size is never negative.
    const unsigned long long size = std::strtoull(value.c_str(), &end, 0);
    // Refuses, in this order, text without a number, trailing characters such as the K in "32K",
    // overflow, and a minus sign.
    if (end == value.c_str() || *end != '\0' || errno == ERANGE || value.find('-') != std::string::npos) {
      *ctx.error = "invalid [save].size value in " + platform::printable(ctx.file_text);
      return false;
    }
    a.save_size = size;
  }
  return true;
}

void apply_video(const std::string& key, const std::string& value, KeyContext& ctx) {
  Args& a = *ctx.args;
  int number = 0;
  if (key == "screen") {
    a.screen = value;
  } else if (key == "view_width") {
    // A width that does not parse or is below the native one is skipped without an error, unlike a
    // bad [save] value.
    if (parse_int(value, &number) && number >= kNativeViewWidth) a.view_width = number;
  } else if (key == "resize_view") {
    a.resize_view = is_true(value);
  } else if (key == "sharp_filter") {
    a.sharp_filter = is_true(value);
  } else if (key == "affine_filter") {
    a.affine_filter = is_true(value);
  } else if (key == "widescreen") {
    // The number is the extra columns on each side: 24 gives 2 * 24 + 240 = 288. It writes the
    // same field as view_width, so the later of the two lines wins.
    if (parse_int(value, &number) && number >= 0 && number <= kMaxWidescreenExtra) {
      a.view_width = 2 * number + kNativeViewWidth;
    }
  }
}

// Returns false only when the load must stop, with the reason already in *ctx.error. Table and key
// names are compared exactly, case included.
bool apply_key(const std::string& table, const std::string& key, const std::string& value, KeyContext& ctx) {
  // A path is handed to the system as a C string: a NUL would cut it short, and the file named
  // by the part before it would be used (and remembered) in its place.
  if (key == "path" && value.find('\0') != std::string::npos) {
    *ctx.error = '[' + platform::printable(table);
    *ctx.error += "].path in " + platform::printable(ctx.file_text) + " holds a NUL byte: \"" +
                  platform::printable(value) + '"';
    return false;
  }
  if (table == "game") {
    apply_game(key, value, ctx);
  } else if (table == "bios") {
    apply_bios(key, value, ctx);
  } else if (table == "rom") {
    apply_rom(key, value, ctx);
  } else if (table == "save") {
    return apply_save(key, value, ctx);
  } else if (table == "video") {
    apply_video(key, value, ctx);
  } else if (table == "audio" && key == "shadow") {
    ctx.args->audio_shadow = is_true(value);
  }
  return true;
}

// Uses the non-throwing overload: a path that cannot be examined counts as absent.
bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

// A path in an overlay is relative to the overlay's own folder: "../saves/a.sav" in
// /games/config/usa.toml gives /games/saves/a.sav. Dots are folded in the text alone, without
// looking at symbolic links.
std::string resolve_config_path(const std::filesystem::path& folder, const std::string& value) {
  // operator/ keeps an absolute value as it is; a relative one lands beside the file.
  return (folder / std::filesystem::path(value)).lexically_normal().string();
}

bool apply_toml_file(const std::filesystem::path& file, Args* args, std::string* region, std::string* error) {
  std::string scratch;
  // The key handlers write through the error pointer without testing it.
  if (error == nullptr) error = &scratch;
  const std::string file_text = file.string();

  std::string file_bytes;
  platform::ReadFailure failure;
  if (!platform::read_regular_text(file_text, platform::kMaxTextFileSize, &file_bytes, &failure)) {
    *error = failure.status == platform::ReadStatus::too_large
                 ? "config file too large: " + platform::printable(file_text) + " (" + std::to_string(failure.size) +
                       " bytes, at most " + std::to_string(platform::kMaxTextFileSize) + ")"
                 : "could not open config " + platform::printable(file_text) + ": " + failure.reason;
    return false;
  }
  std::istringstream in(file_bytes);

  KeyContext ctx{file.parent_path(), file_text, args, region, error};
  std::string table;
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = trim(cut_comment(raw));  // a CRLF's '\r' goes with the trim
    if (line.empty()) continue;
    // Keys above the first header belong to the table "", which no handler matches.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      table = trim(std::string_view(line).substr(1, line.size() - 2));
      continue;
    }
    // Split at the first '=', so a value may contain more of them; a line without one is skipped.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trim(std::string_view(line).substr(0, equals));
    // Trimmed before unquoting, so the quotes sit at the ends and spaces inside them survive.
    const std::string value = unquote(trim(std::string_view(line).substr(equals + 1)));
    if (!apply_key(table, key, value, ctx)) return false;
  }
  return true;
}

bool load_config(Args* args, std::string* error) {
  if (args->config_path.empty()) return true;
  if (!path_exists(args->config_path)) {
    // Compared as text: only the exact default spelling may be missing, not another path to the
    // same file.
    if (args->config_path == kDefaultConfigPath) return true;
    if (error) *error = "config file does not exist: " + platform::printable(args->config_path);
    return false;
  }

  // Made absolute so that the paths resolved against its folder do not depend on a later change of
  // working directory. If that fails, the path is used as given.
  std::error_code ec;
  std::filesystem::path main_file = std::filesystem::absolute(args->config_path, ec);
  if (ec) main_file = args->config_path;
  main_file = main_file.lexically_normal();

  std::string region;
  if (!apply_toml_file(main_file, args, &region, error)) return false;
  if (region.empty()) return true;

  // The overlay list is fixed by the main file: a short_name set inside an overlay does not
  // change which overlays follow.
  const std::string short_name = args->short_name;
  // With short_name "my_game" and region "usa" the list becomes usa.toml, my_game_usa.toml,
  // mygame_usa.toml. The reduced name is added only when it differs, so no overlay is applied
  // twice.
  std::string reduced = short_name;
  reduced.erase(std::remove(reduced.begin(), reduced.end(), '_'), reduced.end());

  std::vector<std::string> names{region + kOverlayExtension};
  if (!short_name.empty()) names.push_back(short_name + "_" + region + kOverlayExtension);
  if (reduced != short_name) names.push_back(reduced + "_" + region + kOverlayExtension);

  const std::filesystem::path folder = main_file.parent_path() / kOverlayFolder;
  for (const std::string& name : names) {
    const std::filesystem::path overlay = folder / name;
    if (!path_exists(overlay)) continue;
    // The null region makes a default_region inside an overlay have no effect.
    if (!apply_toml_file(overlay, args, nullptr, error)) return false;
  }
  return true;
}

}  // namespace gbavantro
