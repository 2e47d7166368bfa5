/*
 * Loads a linked cart image and turns the symbol listing of its ELF into lookups that tests
 * compare with the finder's results. The constructor reads the image, runs nm and sorts each
 * output line into either the ordinary symbols or the mapping symbols that mark ARM, Thumb and
 * data regions. Mode, data and function queries all go through that region map, so they depend on
 * the constructor having filled it. The two carts are shared and read-only, while each test makes
 * its own finder over their bytes.
 */
#include "fixture_cart.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace gbavantro::testing {

namespace {

// A file that cannot be opened fails the test but does not stop it; the caller then gets an empty
// vector.
std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The --special-syms option is needed to list the $a, $t and $d symbols; -S adds sizes and -n
// sorts by address. The smart pointer closes the pipe on every way out.
std::string run_nm(const std::string& elf) {
  const std::string command = std::string(GBAVANTRO_ARM_NM) + " --special-syms -n -S '" + elf + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  EXPECT_NE(pipe, nullptr) << command;
  std::string out;
  if (pipe) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
      out.append(buffer.data(), n);
    }
  }
  return out;
}

}  // namespace

FixtureCart::FixtureCart(const std::string& name) {
  image_ = read_bytes(std::string(GBAVANTRO_CART_DIR) + "/" + name + ".gba");
  const std::string elf =
      std::string(GBAVANTRO_BUILD_DIR) + "/tests/runtime/finder/cart_" + name + "/" + name + ".elf";
  std::istringstream lines(run_nm(elf));
  std::string line;
  while (std::getline(lines, line)) {
    // "addr [size] type name"
    std::istringstream fields(line);
    std::vector<std::string> parts{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    // Undefined symbols have no address, so their lines hold just a type and a name and are
    // skipped.
    if (parts.size() < 3) {
      continue;
    }
    ElfSymbol sym;
    // Bit 0 marks a Thumb function and is not part of its address: 0x08000101 becomes 0x08000100.
    sym.addr = static_cast<std::uint32_t>(std::stoul(parts[0], nullptr, 16)) & ~1u;
    if (parts.size() >= 4) {
      sym.size = static_cast<std::uint32_t>(std::stoul(parts[1], nullptr, 16));
    }
    // Type and name are taken from the back, which works whether or not the optional size field is
    // present.
    sym.type = parts[parts.size() - 2][0];
    sym.name = parts.back();
    if (sym.name == "$a" || sym.name == "$t" || sym.name == "$d" || sym.name.rfind("$a.", 0) == 0 ||
        sym.name.rfind("$t.", 0) == 0 || sym.name.rfind("$d.", 0) == 0) {
      mapping_[sym.addr] = sym.name[1];
      continue;
    }
    symbols_.push_back(sym);
    // Names can repeat, for instance with static functions; emplace keeps the first in address
    // order, while symbols_ holds them all.
    by_name_.emplace(sym.name, sym);
  }
  EXPECT_FALSE(symbols_.empty()) << "no symbols read from " << elf;
}

std::uint32_t FixtureCart::addr(const std::string& name) const {
  const auto it = by_name_.find(name);
  EXPECT_NE(it, by_name_.end()) << "symbol " << name << " missing";
  return it == by_name_.end() ? 0 : it->second.addr;
}

// A mapping symbol rules until the next one, so this steps back from the first entry above addr.
// With 't' at 0x100 and 'd' at 0x120, 0x11E gives 't' and 0x120 gives 'd'. An address before the
// first entry gives '?'.
char FixtureCart::mapping_at(std::uint32_t addr) const {
  auto it = mapping_.upper_bound(addr);
  if (it == mapping_.begin()) {
    return '?';
  }
  return std::prev(it)->second;
}

// Data and unmapped addresses also come out as ARM, so check is_data where that difference
// matters.
CpuMode FixtureCart::mode_at(std::uint32_t addr) const {
  return mapping_at(addr) == 't' ? CpuMode::THUMB : CpuMode::ARM;
}

bool FixtureCart::is_data(std::uint32_t addr) const { return mapping_at(addr) == 'd'; }

std::vector<ElfSymbol> FixtureCart::functions() const {
  std::vector<ElfSymbol> out;
  for (const ElfSymbol& sym : symbols_) {
    const char kind = mapping_at(sym.addr);
    if (sym.size > 0 && (sym.type == 't' || sym.type == 'T') && (kind == 'a' || kind == 't')) {
      out.push_back(sym);
    }
  }
  return out;
}

// The static local loads the cart on the first call, and later calls share it.
const FixtureCart& shapes_cart() {
  static const FixtureCart cart("finder_shapes");
  return cart;
}

const FixtureCart& gcc_cart() {
  static const FixtureCart cart("finder_gcc");
  return cart;
}

FunctionSeed seed_at(std::uint32_t addr, CpuMode mode, bool is_explicit) {
  FunctionSeed seed;
  seed.addr = addr;
  seed.mode = mode;
  seed.is_explicit = is_explicit;
  return seed;
}

// Mode is part of the match because one address can be recorded both as ARM and as Thumb.
const Function* find_function(const FunctionFinder& finder, std::uint32_t addr, CpuMode mode) {
  for (const Function& fn : finder.functions) {
    if (fn.start == addr && fn.mode == mode) {
      return &fn;
    }
  }
  return nullptr;
}

}  // namespace gbavantro::testing
