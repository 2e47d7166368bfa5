// Where the boot glue finds its files: the executable folder, the four settings and cache
// files, the remembered ROM and BIOS paths and game.toml.
#include <filesystem>
#include <system_error>

#include "launcher/boot/boot_glue.h"
#include "launcher/boot/seam_text.h"
#include "platform/exe_path.h"

namespace gbavantro_seam {
namespace {

namespace fs = std::filesystem;

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

}  // namespace

std::string executable_folder(const std::vector<std::string>& args) {
  // The process entry has already changed into this folder, so the parent of a relative
  // args[0] would name a folder below it.
  const fs::path exe = gbavantro::platform::executable_dir();
  if (!exe.empty()) return exe.string();
  if (!args.empty() && !args[0].empty() && fs::path(args[0]).has_parent_path()) {
    return fs::path(args[0]).parent_path().string();
  }
  return ".";
}

std::string config_file_path(const std::string& exe_folder, const char* override_text, const char* default_name) {
  const fs::path name = (override_text != nullptr && override_text[0] != '\0') ? override_text : default_name;
  if (name.is_absolute()) return name.string();
  return (fs::path(exe_folder) / name).string();
}

std::string resolve_cached_path(const std::string& line, const std::string& cache_file) {
  if (line.empty()) return {};
  fs::path path(line);
  if (path.is_relative()) path = fs::path(cache_file).parent_path() / path;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return {};
  const fs::path canonical = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal().string() : canonical.string();
}

std::string remembered_path(const std::string& cache_file) {
  std::string line = read_cache_line(cache_file);
  while (!line.empty() && (line.back() == '\t' || line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return resolve_cached_path(line, cache_file);
}

std::string find_game_config(const std::string& name, const std::string& exe_folder) {
  if (name.empty()) return {};
  if (file_exists(name)) return name;
  const std::string beside = exe_folder + "/" + name;
  if (file_exists(beside)) return beside;
  const fs::path above = fs::path(exe_folder).parent_path() / name;
  if (file_exists(above)) return above.string();
  return {};
}

std::string toml_relative_path(const std::string& toml_path, const std::string& value) {
  if (value.empty()) return {};
  const fs::path path(value);
  if (path.is_absolute()) return path.lexically_normal().string();
  return (fs::path(toml_path).parent_path() / path).lexically_normal().string();
}

}  // namespace gbavantro_seam
