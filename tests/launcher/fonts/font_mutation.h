// Random damage to a whole font (fixed seeds give the same damage every run): bits flipped, bytes
// set to 0x00 or 0xFF, 16- and 32-bit words overwritten, anywhere in the file and, for every
// other edit, inside one of the tables the atlas reads glyphs through.
#pragma once

#include <random>

#include "launcher/fonts/sfnt_edit.h"

namespace font_test {

// One to eight edits.
Bytes mutant(const Bytes& font, std::mt19937& rng);

}  // namespace font_test
