// A fixture cartridge as the finder tests see it: the image bytes, and the addresses of its
// symbols read from the linked ELF through arm-none-eabi-nm (never from the finder's output).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/finder/function_finder.h"

namespace gbavantro::testing {

inline constexpr std::uint32_t kRomBase = 0x08000000;

struct ElfSymbol {
  std::string name;
  std::uint32_t addr = 0;   // bit 0 cleared
  std::uint32_t size = 0;   // 0 when the symbol has no size
  char type = '?';          // nm's type letter
};

class FixtureCart {
 public:
  // Loads <cart dir>/<name>.gba and the symbols of <build>/tests/runtime/finder/cart_<name>/<name>.elf.
  explicit FixtureCart(const std::string& name);

  const std::vector<std::uint8_t>& image() const { return image_; }
  std::uint32_t image_size() const { return static_cast<std::uint32_t>(image_.size()); }
  std::uint32_t end() const { return kRomBase + image_size(); }

  // Address of a named symbol (bit 0 cleared); fails the test when it is missing.
  std::uint32_t addr(const std::string& name) const;
  // Instruction set at an address, from the $a/$t/$d mapping symbols.
  CpuMode mode_at(std::uint32_t addr) const;
  // True when the mapping symbols mark the address as data ($d).
  bool is_data(std::uint32_t addr) const;
  // Sized function symbols inside code ($a or $t regions).
  std::vector<ElfSymbol> functions() const;
  const std::vector<ElfSymbol>& symbols() const { return symbols_; }

  FunctionFinder make_finder() const {
    return FunctionFinder(image_.data(), image_.size(), kRomBase);
  }

 private:
  char mapping_at(std::uint32_t addr) const;

  std::vector<std::uint8_t> image_;
  std::vector<ElfSymbol> symbols_;
  std::map<std::string, ElfSymbol> by_name_;
  std::map<std::uint32_t, char> mapping_;  // address -> 'a', 't' or 'd'
};

// The fixture carts, loaded once per test process.
const FixtureCart& shapes_cart();
const FixtureCart& gcc_cart();

// The seed record for a symbol.
FunctionSeed seed_at(std::uint32_t addr, CpuMode mode, bool is_explicit = false);

// The function that starts at addr in mode, or null.
const Function* find_function(const FunctionFinder& finder, std::uint32_t addr, CpuMode mode);

}  // namespace gbavantro::testing
