// A small OpenType font with CFF (Type 2 charstring) outlines, built by the test: no font
// package the project installs ships one, and a built font lets a test name each offset it
// damages. Tables: CFF, cmap (format 4: ' ' to glyph 1, 'A' onwards to glyphs 2 onwards), head,
// hhea, hmtx, maxp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "launcher/fonts/sfnt_edit.h"

namespace font_test {

// A Type 2 charstring, written operand by operand.
class Charstring {
 public:
  Charstring& operator()(int number);
  Charstring& op(std::uint8_t code);
  Charstring& escaped(std::uint8_t code);
  Charstring& byte(std::uint8_t value);
  Bytes bytes;
};

// Type 2 operators the fixtures use.
namespace t2 {
inline constexpr std::uint8_t kHstemhm = 0x12, kVstemhm = 0x17, kHintmask = 0x13, kRmoveto = 0x15, kHlineto = 0x06,
                              kVlineto = 0x07, kRlineto = 0x05, kRrcurveto = 0x08, kHvcurveto = 0x1F,
                              kVhcurveto = 0x1E, kCallsubr = 0x0A, kCallgsubr = 0x1D, kReturn = 0x0B,
                              kEndchar = 0x0E, kFlex = 0x23;
// The first subroutine's number with fewer than 1,240 subroutines (the bias is 107).
inline constexpr int kFirstSubr = -107;
}  // namespace t2

struct CffSpec {
  std::vector<Bytes> charstrings;  // glyph 0 (.notdef), 1 (space), then 'A', 'B', ...
  std::vector<Bytes> local_subrs;
  std::vector<Bytes> global_subrs;
  bool cid_keyed = false;  // an FDArray of one font dictionary and a format 3 FDSelect
};

// Eight glyphs that between them use moves, lines, curves, stem hints with a hint mask, a local
// and a global subroutine, and flex.
CffSpec standard_cff_glyphs();

// The font, and where its CFF parts lie in the file.
struct CffFont {
  Bytes bytes;
  std::size_t cff_at = 0;
  std::size_t top_dict_at = 0;
  std::size_t charstrings_operand_at = 0;  // the CharStrings offset's 4 bytes in the Top DICT
  std::size_t global_subrs_at = 0;
  std::size_t charstrings_at = 0;
  std::size_t fd_array_at = 0;
  std::size_t fd_select_at = 0;
  std::size_t private_at = 0;
  std::size_t local_subrs_at = 0;
};
CffFont build_cff_font(const CffSpec& spec);

}  // namespace font_test
