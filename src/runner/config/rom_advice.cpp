/*
 * Builds the advice shown after a ROM mismatch, with the refused digest inserted unchanged so the
 * option can be copied as printed.
 */
#include "runner/config/rom_advice.h"

namespace gbavantro {

std::string rom_mismatch_ways_forward(const std::string& rom_sha1) {
  return "two ways forward: accept this ROM with --rom-sha1 " + rom_sha1 +
         " (an image other than the translated one runs fully interpreted; README, \"Running the game\"), or "
         "translate it in a build tree of its own (README, \"Your own game and BIOS\")";
}

}  // namespace gbavantro
