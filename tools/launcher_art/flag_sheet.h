// The country-flag sheet the launcher loads from assets/img/flags.png: a 26 x 26 grid of equal
// cells, row = first letter and column = second letter of a regional-indicator pair, each
// holding that pair's flag as the colour emoji font draws it, or nothing when the font has none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher_art {

struct FlagSheet {
  int cell_width = 0, cell_height = 0;
  int flags = 0;                      // cells holding a flag
  std::vector<std::uint8_t> rgba;     // (26 x cell_width) x (26 x cell_height), straight alpha

  int width() const;
  int height() const;
};

// Draws the sheet from the font's flag glyphs at the given cell height. False, with the reason,
// when the font draws no flag at all (missing file, no colour glyphs).
bool draw_flag_sheet(const char* font_path, int cell_height, FlagSheet* sheet, std::string* error);

}  // namespace launcher_art
