// The checks behind font_bytes_problem (launcher_font_file.h). The atlas's TrueType reader takes
// every offset it finds in a font at its word: it reads wherever a glyph location, a character
// map or a CFF index points, and stops the program on a few shapes it does not handle. Each check
// walks what the reader will walk while the atlas is built, the same way, and names the first
// place where that would leave the file (or its table) or reach one of those stops. A font that
// passes them all is read only inside its own bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vui_backend::font_check {

// A table as the reader finds it: the first directory record with its tag. The reader takes an
// offset of 0 for a missing table.
struct TableSpan {
  std::uint64_t at = 0;
  std::uint64_t length = 0;
  bool found() const { return at != 0; }
  std::uint64_t end() const { return at + length; }
};

// One font of the file (the first of a collection) whose table records all lie inside the bytes.
struct FontView {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  TableSpan head, hhea, maxp, hmtx, cmap, loca, glyf, cff;
  // maxp's numGlyphs, or 0xFFFF without a maxp table, as the reader assumes.
  std::uint32_t glyph_count = 0;
  // Outlines in glyf (TrueType) rather than in a CFF table, the reader's own choice.
  bool truetype_outlines() const { return glyf.found(); }
};

// Assumes the directory at font_at and its records were checked to lie inside the bytes, and the
// fixed-size tables to hold the fields the reader takes from them.
FontView view_font(const unsigned char* data, std::size_t size, std::size_t font_at);

// Reads confined to [begin, end) of the bytes. A read that would leave the window gives 0 and
// marks the reads as strayed; the caller turns that into the font's problem.
class WindowReads {
 public:
  WindowReads(const unsigned char* data, std::uint64_t begin, std::uint64_t end)
      : data_(data), begin_(begin), end_(end) {}
  std::uint32_t u8(std::uint64_t at) { return inside(at, 1) ? data_[at] : 0; }
  std::uint32_t u16(std::uint64_t at) { return inside(at, 2) ? (std::uint32_t{data_[at]} << 8) | data_[at + 1] : 0; }
  std::uint32_t u32(std::uint64_t at) { return (u16(at) << 16) | u16(at + 2); }
  std::int32_t s16(std::uint64_t at) { return static_cast<std::int16_t>(u16(at)); }
  bool inside(std::uint64_t at, std::uint64_t bytes) {
    const bool ok = at >= begin_ && at <= end_ && bytes <= end_ - at;
    strayed_ = strayed_ || !ok;
    return ok;
  }
  bool strayed() const { return strayed_; }

 private:
  const unsigned char* data_;
  std::uint64_t begin_;
  std::uint64_t end_;
  bool strayed_ = false;
};

// A composite glyph expands to at most this many points (the reader has no limit of its own: a
// composite that repeats its parts, each repeating theirs, would ask it for more memory than
// the machine has). Charstrings are held to a step budget instead (launcher_font_cff.h).
inline constexpr std::uint32_t kMaxOutlinePoints = std::uint32_t{1} << 18;

// What drawing one glyph costs the atlas: the points and contours of its whole outline, its
// parts' included (a composite's parts are drawn again for every glyph that uses them), and the
// work of putting that outline together first. The reader joins a composite's parts by copying
// everything it has so far into a new buffer for every part, so a glyph of many parts copies far
// more points than it has (and, in fresh memory, takes seconds where drawing it takes
// milliseconds); it runs a charstring once for every question it asks of the glyph.
struct GlyphWork {
  std::uint32_t points = 0;
  std::uint32_t contours = 0;
  std::uint64_t copies = 0;  // parts fetched and points copied while joining them
  std::uint64_t steps = 0;   // charstring steps, over every run
};
// Counts of work stop here rather than wrap: nested composites multiply their parts.
inline constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 62;
inline std::uint64_t add_count(std::uint64_t a, std::uint64_t b) {
  return b > kMaxCount - std::min(a, kMaxCount) ? kMaxCount : a + b;
}

// Each returns why the font fails (empty when it passes).
// The line height and the advance widths: hhea against hmtx.
std::string metrics_problem(const FontView& font);
// The character map's subtable the reader picks, looked up for every character a 16-bit
// character can name, and the glyphs it maps to; marks those glyphs in *mapped (one flag per
// glyph below glyph_count). With base_ranges (see font_bytes_problem), one of their characters
// must have a glyph.
std::string character_map_problem(const FontView& font, const std::uint16_t* base_ranges, std::vector<bool>* mapped);
// TrueType outlines: loca against glyf, and every glyph's header, points and parts. Fills *work
// with one entry per glyph below glyph_count.
std::string glyph_table_problem(const FontView& font, std::vector<GlyphWork>* work);
// CFF outlines: the header, indexes, dictionaries and font selection, and the charstring of
// every mapped glyph. Runs before the reader is first given the font: its CFF set-up already
// reads through the offsets it finds. Fills *work with one entry per glyph below glyph_count
// (the mapped glyphs' measured, the others' left at 0: the atlas never draws them).
std::string cff_problem(const FontView& font, const std::vector<bool>& mapped, std::vector<GlyphWork>* work);

}  // namespace vui_backend::font_check
