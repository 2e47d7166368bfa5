// The atlas's TrueType reader (the system's stb_truetype, the one Dear ImGui's package builds its
// atlas on), compiled into the test with its assertions counted instead of stopping the program.
// It is run over a font the way the atlas runs it, so under AddressSanitizer any read outside the
// font's bytes is caught in the reader itself.
#pragma once

#include <cstdint>

#include "launcher/fonts/sfnt_edit.h"

namespace font_test {

struct ReaderRun {
  bool opened = false;  // the reader's set-up accepted the font
  int glyphs = 0;       // glyphs measured and drawn
  int assertions = 0;   // assertions that failed (each one stops the launcher)
};

// Opens the font, looks up every character of the ranges (pairs ending in 0), and for every glyph
// found measures and draws it at the atlas's size and oversampling (18 pixels, 2 x 2).
ReaderRun run_reader_like_the_atlas(const Bytes& font, const std::uint16_t* ranges);

}  // namespace font_test
