// Reads arm-none-eabi-objdump's disassembly listing: one entry per instruction line with its
// address, the encoding as printed (one ARM word, or one or two Thumb halfwords), the mnemonic
// and the operands without the trailing comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace armv4t::testing {

struct ListingLine {
  std::uint32_t address = 0;
  std::vector<std::uint32_t> encoding;
  std::string mnemonic;  // empty for lines objdump marks <UNDEFINED>
  std::string operands;
};

std::vector<ListingLine> read_objdump_listing(const std::string& path);

}  // namespace armv4t::testing
