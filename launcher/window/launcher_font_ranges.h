// The characters the launcher asks of its fonts, as Dear ImGui glyph ranges (pairs of first and
// last character, ending in 0).
#pragma once

#include <cstdint>

namespace vui_backend {

inline constexpr std::uint16_t kLatinRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
inline constexpr std::uint16_t kSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                                  0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
// The Japanese font gets the atlas's own Japanese ranges.
const std::uint16_t* japanese_ranges();

}  // namespace vui_backend
