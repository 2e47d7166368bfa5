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

// The work the atlas does for a font: every character of its ranges the font has a glyph for is
// put together, drawn (oversampled) and packed, each time the atlas is built, at a cost that grows
// with its outline's points and contours and the copies and charstring steps of putting it
// together (font_check::GlyphWork). The check bounds one glyph; this is the whole font's share.
struct AtlasWork {
  std::uint64_t glyphs = 0;
  std::uint64_t points = 0;
  std::uint64_t contours = 0;
  std::uint64_t copies = 0;
  std::uint64_t steps = 0;
};

// What one atlas build may cost over all its fonts. The shipped Latin and symbol fonts together
// take about 850 glyphs, 40,000 points, 2,300 contours and 6,300 copies; a full Japanese font
// about 7,000 glyphs and a million points, or with CFF outlines some ten million steps. Measured
// on one core, a point drawn takes up to 100 ns, a point copied into fresh memory up to 150 ns
// and a step about 3 ns: a build within the budget takes well under a second.
inline constexpr AtlasWork kAtlasBudget{16384, std::uint64_t{4} << 20, std::uint64_t{1} << 20, std::uint64_t{1} << 20,
                                        std::uint64_t{32} << 20};

// The budget left to the fonts still to be read. A font's work is taken whole or not at all, in
// the order the atlas adds the fonts.
class AtlasBudget {
 public:
  // Takes the work when it fits what is left and returns empty; otherwise takes nothing and
  // returns why the font is not used.
  std::string take(const AtlasWork& work);
  const AtlasWork& left() const { return left_; }

 private:
  AtlasWork left_ = kAtlasBudget;
};

// Whether a missing file is worth a line: the build ships some fonts and only accepts others.
enum class FontPresence : std::uint8_t { kShipped, kOptional };

// One font of the atlas: the characters asked of it (glyph ranges as above), and whether it is
// the font the others merge into (then one of those characters must have a glyph).
struct FontSlot {
  const std::uint16_t* ranges = nullptr;
  bool base = false;
  FontPresence presence = FontPresence::kShipped;
};

// The atlas's fonts, in the order it adds them: the Latin font the others merge into (shipped),
// a Japanese font when someone adds one, and the symbol font (shipped).
enum class AtlasSlot : std::uint8_t { kLatin, kJapanese, kSymbols };
FontSlot atlas_slot(AtlasSlot slot);

// The atlas's work for a font that passes font_bytes_problem, over the characters of ranges.
AtlasWork font_atlas_work(const unsigned char* data, std::size_t size, const std::uint16_t* ranges);

// Why these bytes are not used in the slot (empty when they are): font_bytes_problem, then the
// font's work taken from *budget.
std::string font_slot_problem(const unsigned char* data, std::size_t size, const FontSlot& slot, AtlasBudget* budget);

// The font at path through the outside-file reader (a regular file of at most
// kMaxFontFileBytes), when font_slot_problem passes it. Otherwise empty, after one line on
// stderr naming the file and why the built-in font stands in for it (none for a missing
// optional font).
std::vector<unsigned char> read_font_file(const std::string& path, const FontSlot& slot, AtlasBudget* budget);

// The text fonts of the atlas, read and checked once per run under one budget, in the order the
// atlas adds them; an empty one was missing or unusable and the built-in font stands in for it.
struct FontFiles {
  std::vector<unsigned char> latin, japanese, symbols;
};
struct FontPaths {
  std::string latin, japanese, symbols;
};
FontFiles read_font_files(const FontPaths& paths);

}  // namespace vui_backend
