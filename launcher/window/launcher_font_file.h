// A font file of the launcher's assets, read and checked before the font atlas is given it: the
// atlas's rasteriser trusts its input and stops the program on a file it cannot open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vui_backend {

// The fonts the launcher ships are under 1 MiB each; a replaced one may take a few times that.
inline constexpr std::uint64_t kMaxFontFileBytes = std::uint64_t{8} << 20;

// Why these bytes are not a font the atlas can open (empty when they are): an sfnt (or the
// first font of a collection) whose table records and fixed-size tables lie inside the bytes,
// that the atlas's own TrueType reader initialises, and every table of which that the atlas reads
// glyphs through keeps the reader inside the bytes (launcher_font_checks.h). With base_ranges
// (glyph ranges: pairs of first and last character, ending in 0), the font is the one the others
// merge into and must have a glyph for one of those characters: the atlas leaves a base font
// without glyphs unset, and the first glyph merged into it then crashes the build.
std::string font_bytes_problem(const unsigned char* data, std::size_t size, const std::uint16_t* base_ranges = nullptr);

// Whether a missing file is worth a line: the build ships some fonts and only accepts others.
enum class FontPresence : std::uint8_t { kShipped, kOptional };

// The font at path through the outside-file reader (a regular file of at most
// kMaxFontFileBytes), when it passes font_bytes_problem. Otherwise empty, after one line on
// stderr naming the file and why the built-in font stands in for it (none for a missing
// optional font).
std::vector<unsigned char> read_font_file(const std::string& path, FontPresence presence,
                                          const std::uint16_t* base_ranges = nullptr);

}  // namespace vui_backend
