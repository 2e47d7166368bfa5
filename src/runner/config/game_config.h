// game.toml: the game's configuration file, a small line-oriented subset of TOML with the
// tables [game], [bios], [rom], [save], [video] and [audio], plus up to three region overlays
// in a "config" folder beside it. Read before the command line, so the command line and the
// environment override anything configured here.
#pragma once

#include <filesystem>
#include <string>

#include "runner/config/args.h"

namespace gbavantro {

// Applies the file named by args->config_path and then its overlays (<region>.toml,
// <short_name>_<region>.toml, <short_name without '_'>_<region>.toml in config/, each when
// present, in that order). A missing default "game.toml" succeeds; another missing file fails
// with "config file does not exist: <path>".
bool load_config(Args* args, std::string* error);

// Applies one file. When region is not null, [game] default_region is stored through it.
// A failing key stops the file at once; the keys before it stay applied.
bool apply_toml_file(const std::filesystem::path& file, Args* args, std::string* region, std::string* error);

// The path a path value names: joined onto the folder of the file it came from (an absolute
// value stays as it is) and made lexically normal.
std::string resolve_config_path(const std::filesystem::path& folder, const std::string& value);

}  // namespace gbavantro
