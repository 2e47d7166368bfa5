// The game side of the launcher: whether it shows, what it is given, and what the player's
// choices become (config.ini, rom.cfg, bios.cfg and options of the game runner). The pieces
// below the entry points are the glue's steps, exposed for their tests.
#pragma once

#include <string>
#include <vector>

#include "runner/config/launch_description.h"

namespace gbavantro_seam {

struct LauncherArgScan {
  bool forced = false;       // "--launcher"
  bool no_launcher = false;  // "--no-launcher", or GBAVANTRO_NO_LAUNCHER
  bool skip = false;         // an option that means a direct run: the launcher never shows
};

// Drops "--launcher" and "--no-launcher" from args (after the program path) and notes what the
// arguments ask for. Whole, case-sensitive matches only.
LauncherArgScan scan_launcher_args(std::vector<std::string>& args);

// The launcher shows unless the scan skips it, it was refused without being forced, or an
// active netplay hand-off takes over (which beats "--launcher" too).
bool launcher_wanted(const LauncherArgScan& scan, const gbavantro::RunOptions& options);

// The folder the launcher's files live in: the running executable's, or when that cannot be
// read the folder of args[0] (".", without one).
std::string executable_folder(const std::vector<std::string>& args);

// The override when it is non-empty, else the default name; absolute results unchanged,
// others joined to the executable folder.
std::string config_file_path(const std::string& exe_folder, const char* override_text, const char* default_name);

// A remembered line resolved against the folder of its cache file: empty for an empty line or
// a file that does not exist, else the weakly canonical (or lexically normal) path.
std::string resolve_cached_path(const std::string& line, const std::string& cache_file);
// The first line of a cache file, trailing blanks and line ends removed, resolved as above.
std::string remembered_path(const std::string& cache_file);

// game.toml as the glue finds it: the name in the working folder, else beside the
// executable, else in the executable folder's parent; empty when none exists.
std::string find_game_config(const std::string& name, const std::string& exe_folder);
// value joined to the folder of toml_path unless absolute, lexically normal; "" for "".
std::string toml_relative_path(const std::string& toml_path, const std::string& value);

}  // namespace gbavantro_seam

// The launcher road of the process entry; args (program path first) is changed in place.
// 1 when the player closed the launcher, else 0.
int gbavantro_launcher_preboot(std::vector<std::string>& args, const gbavantro::RunOptions& options);
// The same with the executable folder given, for tests that keep their files elsewhere, and
// whether a display is present: without one the launcher does not show (the saved skip still
// applies its settings).
int gbavantro_launcher_preboot_in(std::vector<std::string>& args, const gbavantro::RunOptions& options,
                                  const std::string& exe_folder, bool display_present = true);
