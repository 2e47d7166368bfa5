// The reader's walk through a CFF table, repeated with the reader's own buffer rules. The reader
// holds the table as a buffer of 512 MiB from the table's start (its own TODO), so its bounds
// checks stop nothing inside the file's neighbourhood; and it asserts on a few malformed fields,
// which the atlas's copy of it keeps on. Here every buffer also knows how much of it lies inside
// the table, and the first read past that, or the first field the reader would assert on, becomes
// the font's problem.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/window/launcher_font_checks.h"

namespace vui_backend::font_check {

// One of the reader's buffers: byte 0 at `at` in the file, the reader's size and cursor (ints,
// as the reader keeps them), and how many of its bytes lie inside the CFF table.
struct CffBuffer {
  std::uint64_t at = 0;
  std::int64_t size = 0;
  std::int64_t inside = 0;
  std::int64_t cursor = 0;
};

// The reader's buffer operations. After the first problem every read gives 0.
class CffReads {
 public:
  explicit CffReads(const unsigned char* data) : data_(data) {}

  std::uint32_t get8(CffBuffer& b);
  std::uint32_t peek8(CffBuffer& b);
  void seek(CffBuffer& b, std::int64_t offset);
  void skip(CffBuffer& b, std::int64_t bytes) { seek(b, b.cursor + bytes); }
  std::uint32_t get(CffBuffer& b, std::int64_t bytes);
  CffBuffer range(const CffBuffer& b, std::int64_t offset, std::int64_t size);
  // An INDEX at the cursor, which it passes; the whole INDEX as a buffer.
  CffBuffer index_at_cursor(CffBuffer& b);
  std::int64_t index_count(CffBuffer& b);
  CffBuffer index_entry(CffBuffer index, std::int64_t i);
  std::uint32_t dict_int(CffBuffer& b);
  void skip_operand(CffBuffer& b);
  CffBuffer dict_entry(CffBuffer& b, std::uint32_t key);
  // Up to `count` integer operands of the dictionary entry `key`, into out (left as they were
  // when the entry is missing).
  void dict_ints(CffBuffer& b, std::uint32_t key, std::size_t count, std::uint32_t* out);
  // The local subroutines a font dictionary's Private DICT names.
  CffBuffer private_subrs(CffBuffer cff, CffBuffer font_dict);

  // Beyond the reader's own walk: an INDEX's offsets start at 1, never go back, and its data
  // lies inside the table.
  void check_index(CffBuffer index);

  bool failed() const { return !problem_.empty(); }
  const std::string& problem() const { return problem_; }
  void fail(const char* why) {
    if (problem_.empty()) problem_ = why;
  }

 private:
  const unsigned char* data_;
  std::string problem_;
};

// What the reader keeps of a CFF font after its set-up, with the font selection resolved for
// every glyph (CID-keyed fonts) and the local subroutines of every font dictionary.
struct CffOutlines {
  CffBuffer charstrings;
  CffBuffer global_subrs;
  CffBuffer subrs;
  bool cid_keyed = false;
  std::vector<std::int32_t> font_dict_of_glyph;
  std::vector<CffBuffer> font_dict_subrs;
};

// Type 2 charstrings: a glyph is allowed this many operators and operands, subroutines
// included; a font this many over all the glyphs the atlas can draw.
inline constexpr std::uint32_t kMaxCharstringSteps = std::uint32_t{1} << 16;
inline constexpr std::uint64_t kMaxFontCharstringSteps = std::uint64_t{1} << 26;

// Runs the glyph's charstring as the reader runs it to measure the glyph, counting steps into
// *font_steps; returns the points (a curve's control points among them) and contours it draws,
// and its steps.
// Fails reads on what the reader would read outside the table or assert on, an outline point
// outside the 16-bit coordinates the reader stores, or too many steps.
GlyphWork run_charstring(CffReads& reads, const CffOutlines& outlines, std::uint32_t glyph, std::uint64_t* font_steps);

}  // namespace vui_backend::font_check
