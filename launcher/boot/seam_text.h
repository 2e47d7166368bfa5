// Text helpers of the boot glue's file readers and writers (config.ini, game.toml, rom.cfg and
// bios.cfg). Every reader is bounded: these files are small, and a file far larger than any of
// them could be is treated as unreadable rather than loaded whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gbavantro_seam {

// Larger config.ini, game.toml and remembered-path files count as unreadable.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{1} << 20;  // 1 MiB
// A remembered-path line longer than this gives no path at all.
inline constexpr std::size_t kMaxCacheLineBytes = 4096;

enum class FileRead : std::uint8_t { kRead, kMissing, kUnreadable };

// The whole file into *text: kMissing when it does not exist, kUnreadable when it exists but
// cannot be read whole (no permission, not a regular file, over the size bound, a read error).
// A folder, FIFO, device or oversized file in its place is named in one stderr line.
FileRead read_settings_file(const std::string& path, std::string* text);

// Lines as a line reader yields them: split at '\n', no empty line after a final '\n'.
std::vector<std::string> split_lines(const std::string& text);

// Blanks and tabs off the front; blanks, tabs, carriage returns and line feeds off the end.
std::string_view trim_line(std::string_view line);
// Blanks and tabs off both ends.
std::string_view trim_blanks(std::string_view text);

// atoi's reading of a value: an optional sign and the leading decimal digits, 0 without digits;
// a number beyond the int32 range saturates instead of wrapping.
std::int32_t leading_int(std::string_view text);
// The leading floating-point number (0 without one); a value that is not finite reads as 1.
float leading_float(std::string_view text);

// The key and value of every "key = value" line inside the sections whose trimmed header
// starts with header_prefix (exactly, with case). Lines before the first header, comments,
// empty lines and lines without '=' are skipped; key and value are trimmed of blanks and tabs.
void for_each_section_entry(const std::string& text, std::string_view header_prefix,
                            const std::function<void(std::string_view key, std::string_view value)>& visit);

// Splits the lines of a settings file (carriage returns at line ends removed) into the lines
// outside every section whose header starts with header (exactly, after leading blanks and
// tabs) and the lines inside such sections; the headers themselves go to neither list. Empty
// lines at the end of the outside list are removed.
void split_out_section(const std::string& text, std::string_view header, std::vector<std::string>* outside,
                       std::vector<std::string>* inside);

// The outside lines, one empty line when there were any, then the section text.
std::string join_with_section(const std::vector<std::string>& outside, const std::string& section);

// Rewrites a settings or remembered-path file through the atomic writer. On failure the old
// file stays whole and one "[gbavantro:launcher] ..." line names the file and the reason.
bool write_settings_file(const std::string& path, const std::string& text);
// That one line for a file that was not written, for its reason.
void report_not_saved(const std::string& path, const std::string& error);

// The path a remembered-path file names (platform/remembered_path.h: its first line, byte-order
// mark and line end aside); empty when the file cannot be read as a settings file (above), when
// the line holds a NUL byte (named once on stderr), or when it is longer than kMaxCacheLineBytes.
std::string read_cache_line(const std::string& path);

}  // namespace gbavantro_seam
