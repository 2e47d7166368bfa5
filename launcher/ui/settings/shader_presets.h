// Shader presets: the GLSL presets found under assets/shaders beside the program, and how a
// chosen one is stored in the settings.
#ifndef GBAVANTRO_LAUNCHER_SHADER_PRESETS_H
#define GBAVANTRO_LAUNCHER_SHADER_PRESETS_H

#include <string>
#include <vector>

struct ShaderPresetEntry {
  std::string label;  // shown in the list
  std::string path;   // the preset's full path, '/' separators
};

// Rebuilt by every refresh, sorted by label (byte order).
extern std::vector<ShaderPresetEntry> g_shader_presets;

// Rescans asset("assets/shaders") (the folder is resolved once per process).
void refresh_shader_presets();
// The same scan of a given folder.
void refresh_shader_presets_in(const std::string& root);
// The preset path and the stored text name the same existing file, directly or through asset().
bool shader_path_matches(const std::string& preset_path, const char* stored);
// The list label of a path relative to the presets folder ("crt/crt-royale.glslp" -> "Crt Crt Royale").
std::string shader_preset_label(const std::string& relative_path);
// What the settings keep for a chosen entry: relative to the working directory, or, for the
// SUPER NINTENDO host, "assets/shaders/" and the path within presets_root.
std::string shader_stored_path(const std::string& entry_path, const char* system_name, const std::string& presets_root);

#endif
