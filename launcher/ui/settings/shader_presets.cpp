/*
 * Scans a folder tree for GLSL presets into one shared, sorted list, and translates between a
 * preset's full path and the text kept in the settings. Each scan clears g_shader_presets and
 * fills it again, so references to its entries must not be held across a refresh. The scan's
 * directory calls report through error codes, so a missing folder gives an empty list rather than
 * an exception.
 */
#include "launcher/ui/settings/shader_presets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/ui/launcher_widgets.h"

namespace fs = std::filesystem;

std::vector<ShaderPresetEntry> g_shader_presets;

namespace {

constexpr const char* kPresetsFolder = "assets/shaders";
constexpr const char* kSnesSystemName = "SUPER NINTENDO";

bool preset_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  // Lower-cased so that "CRT.GLSL" counts as well. The unsigned char parameter matters because
  // tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".glsl" || ext == ".glslp";
}

// Folders and files whose names start with '_' or '.' hold helpers and tool data, not presets.
bool hidden_component(const fs::path& relative) {
  // Every component is tested, so "crt/_include/blur.glsl" is dropped because of its folder.
  for (const fs::path& part : relative) {
    const std::string name = part.string();
    if (!name.empty() && (name[0] == '_' || name[0] == '.')) return true;
  }
  return false;
}

}  // namespace

// Drops the extension, turns separators into spaces and capitalises the first character of each
// word. Other letters keep their case: "my_CRT-v2.glsl" becomes "My CRT V2".
std::string shader_preset_label(const std::string& relative_path) {
  std::string label = fs::path(relative_path).replace_extension().generic_string();
  for (char& c : label)
    if (c == '-' || c == '/' || c == '_') c = ' ';
  bool word_start = true;
  for (char& c : label) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      word_start = true;
    } else if (word_start) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      word_start = false;
    }
  }
  return label;
}

void refresh_shader_presets_in(const std::string& root_text) {
  g_shader_presets.clear();
  const fs::path root(root_text);
  std::error_code ec;
  if (!fs::is_directory(fs::status(root, ec)) || ec) return;
  fs::recursive_directory_iterator it(root, ec);
  // A failed step ends the walk, and the entries found up to then are still sorted and kept.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Separate from ec, so an entry that cannot be examined is skipped without stopping the loop.
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec) || entry_ec) continue;  // follows links to their target
    const fs::path& path = it->path();
    if (!preset_extension(path)) continue;
    // Lexical: a link is listed under its own name, wherever its target lies.
    const fs::path relative = path.lexically_relative(root);
    if (relative.empty() || hidden_component(relative)) continue;
    g_shader_presets.push_back({shader_preset_label(relative.generic_string()), path.generic_string()});
  }
  std::sort(g_shader_presets.begin(), g_shader_presets.end(),
            [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.label < b.label; });
}

void refresh_shader_presets() {
  static const std::string root = asset(kPresetsFolder);
  refresh_shader_presets_in(root);
}

bool shader_path_matches(const std::string& preset_path, const char* stored) {
  if (stored == nullptr || stored[0] == '\0') return false;
  std::error_code ec;
  // equivalent compares the files themselves, so different spellings of a path match. It reports
  // an error when the stored path cannot be found from the working directory; the asset folder is
  // then tried.
  if (fs::equivalent(preset_path, stored, ec) && !ec) return true;
  ec.clear();
  return fs::equivalent(preset_path, asset(stored), ec) && !ec;
}

std::string shader_stored_path(const std::string& entry_path, const char* system_name, const std::string& presets_root) {
  const bool snes = system_name != nullptr && std::strcmp(system_name, kSnesSystemName) == 0;
  std::error_code ec;
  const fs::path base = snes ? fs::path(presets_root) : fs::current_path(ec);
  // Only current_path can have set ec here. Without a base, the full path is stored instead.
  if (ec) return entry_path;
  const fs::path relative = fs::relative(entry_path, base, ec);
  if (ec || relative.empty()) return entry_path;
  // For the root "/app/assets/shaders" and the entry "/app/assets/shaders/crt/a.glslp" the
  // relative part is "crt/a.glslp", so the folder name is put back in front. The other branch
  // gives the same text when the working directory is "/app".
  return snes ? (fs::path(kPresetsFolder) / relative).generic_string() : relative.generic_string();
}
