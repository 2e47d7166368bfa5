// A small TrueType font built by the test, glyph by glyph, so that a test can place a broken
// glyph, a composite that contains itself or a short-format glyph location exactly where it
// wants. Tables: cmap (format 4: ' ' to glyph 1, 'A' onwards to glyph 2 onwards), glyf, head,
// hhea, hmtx, loca, maxp.
#pragma once

#include <cstdint>
#include <vector>

#include "launcher/fonts/sfnt_edit.h"

namespace font_test {

struct GlyphPoint {
  int x = 0;
  int y = 0;
  bool on_curve = true;
};

// A glyph: contours of points (a simple glyph), parts (a composite one: glyph index and offset),
// neither (no outline), or raw bytes as they go into glyf.
struct GlyphSpec {
  std::vector<std::vector<GlyphPoint>> contours;
  struct Part {
    std::uint16_t glyph = 0;
    int dx = 0;
    int dy = 0;
  };
  std::vector<Part> parts;
  Bytes raw;
};

struct TrueTypeSpec {
  std::vector<GlyphSpec> glyphs;
  bool long_locations = false;
};

// Five glyphs: a box (.notdef), no outline (space), a square with a curved side ('A'), a
// composite of two squares ('B'), and the square it is made of ('C').
TrueTypeSpec standard_truetype_glyphs();

// The standard font with a character map that gives every character glyph 0 (none).
Bytes truetype_font_without_characters();

// The glyph's bytes as they go into glyf (box computed from the points).
Bytes glyph_bytes(const GlyphSpec& glyph);
Bytes build_truetype_font(const TrueTypeSpec& spec);

}  // namespace font_test
