// What the game tells a player about a ROM it will not run, the same on every road.
#pragma once

#include <string>

namespace gbavantro {

// The line after a SHA-1 mismatch: what a player can do about a ROM the build was not
// translated from, with the README section that walks each road (the headings are the
// README's own). rom_sha1 is the refused image's digest, lower-case hex.
std::string rom_mismatch_ways_forward(const std::string& rom_sha1);

}  // namespace gbavantro
