// A font whose every character costs the atlas about as much as the font check lets one glyph
// cost: made from a TrueType font by adding a contour of 1,000 points and a composite glyph of
// 16 x 16 copies of it (256,000 points), and a many-to-one character map that gives every
// character that composite. Each glyph passes the check; the font as a whole asks the atlas
// to draw hundreds of millions of points, and to copy billions as it joins the copies.
#pragma once

#include "launcher/fonts/sfnt_edit.h"

namespace font_test {

inline constexpr int kHeavyContourPoints = 1000;
inline constexpr int kHeavyCopiesASide = 16;

// From a font with TrueType outlines (glyf); empty when it has none. Only the characters first
// to last are mapped when they are given, and the composite may be made of fewer copies.
Bytes heavy_font_from(const Bytes& font, std::uint32_t first = 0x20, std::uint32_t last = 0xFFFF,
                      int copies_a_side = kHeavyCopiesASide);

// The font with its character map replaced by one that gives the characters first to last the
// glyph (a many-to-one map).
Bytes with_characters_to(const Bytes& font, std::uint32_t first, std::uint32_t last, std::uint32_t glyph);

}  // namespace font_test
