// The screen models written out once more for tests, straight from their published formulas:
// primaries to XYZ, the target's inverse, gamma, brightness, black level and the sRGB curve.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gbavantro::testing {

// One 15-bit colour (5-bit channels) through the named model ("classic", "unlit", "frontlit",
// "backlit") with its default strength and the sRGB target.
std::array<std::uint8_t, 3> reference_screen(const std::string& kind, int r, int g, int b);

}  // namespace gbavantro::testing
