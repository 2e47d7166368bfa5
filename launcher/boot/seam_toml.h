// The boot glue's own small reader of game.toml: only the quoted `path` values of the tables
// [rom] and [bios]. The game runner reads the file with its full reader; this one knows table
// headers, comments and key lines that hold a double-quoted value, nothing else.
#pragma once

#include <string>

namespace gbavantro_seam {

// The value of key in table, resolved against the folder of toml_path (absolute values stay
// as they are; relative ones are joined and made weakly canonical). Empty when the file cannot
// be read (missing, unreadable, over 1 MiB) or holds no quoted value for the key. The first
// key line with a value wins; table and key names compare exactly, blanks included.
std::string toml_path_value(const std::string& toml_path, const char* table, const char* key);

}  // namespace gbavantro_seam
