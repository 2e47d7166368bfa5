// Nearest-symbol lookups: inside, at the start and past the end of functions and data.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/symbol_lookup.h"

namespace {

const GbaSymbolEntry kCart[] = {
    {0x03002490u, 0, "gf_iwram_03002490"},
    {0x08000000u, 0, "gf_start_vector"},
    {0x080000C0u, 0, "gf_afunc_080000C0"},
    {0x08002FDCu, 0, "gf_tfunc_08002FDC"},
};
const GbaSymbolEntry kBios[] = {
    {0x00000000u, 0, "bios_reset_vector"},
    {0x00000100u, 0, nullptr},  // a nameless entry falls through to the cartridge table
    {0x00000140u, 0, "afunc_00000140"},
};
const GbaSymbolEntry kData[] = {
    {0x02000000u, 0, "unsized"},
    {0x03000000u, 0x100, "sized"},
};

struct Case {
  uint32_t address;
  const char* name;  // null: no symbol
  int32_t offset;
};

void expect_lookups(const char* (*lookup)(uint32_t, int32_t*), std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "address 0x" << c.address);
    int32_t offset = -1;
    const char* name = lookup(c.address, &offset);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(std::string(name), c.name);
    }
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(lookup(c.address, nullptr), name) << "the offset pointer may be null";
  }
}

class SymbolLookup : public ::testing::Test {
 protected:
  void TearDown() override {
    gba_symbol_register_cart(nullptr, 0);
    gba_symbol_register_bios(nullptr, 0);
    gba_data_symbol_register_cart(nullptr, 0);
  }
};

TEST_F(SymbolLookup, CartridgeFunctionsHaveNoUpperBound) {
  gba_symbol_register_cart(kCart, 4);
  expect_lookups(gba_symbol_lookup, {
      {0x02000100u, nullptr, 0},                        // EWRAM lies below the first function
      {0x03002490u, "gf_iwram_03002490", 0},            // start
      {0x08000000u, "gf_start_vector", 0},
      {0x080000BEu, "gf_start_vector", 0xBE},           // literal pool after the last instruction
      {0x08002FDEu, "gf_tfunc_08002FDC", 2},
      {0x09FFFFFFu, "gf_tfunc_08002FDC", 0x1FFD023},    // far past the last function
      {0x00000200u, nullptr, 0},                        // BIOS address, no BIOS table
  });
}

TEST_F(SymbolLookup, BiosAddressesPreferTheBiosTable) {
  gba_symbol_register_cart(kCart, 4);
  gba_symbol_register_bios(kBios, 3);
  expect_lookups(gba_symbol_lookup, {
      {0x00000008u, "bios_reset_vector", 8},
      {0x00000144u, "afunc_00000140", 4},
      {0x00000120u, nullptr, 0x20},  // nameless BIOS entry, nothing in the cartridge below it
      {0x00004000u, nullptr, 0},  // not a BIOS address: the cartridge table only, nothing that low
  });
}

TEST_F(SymbolLookup, BiosAddressesFallBackToTheCartridgeTable) {
  gba_symbol_register_bios(kBios, 3);
  const GbaSymbolEntry low_cart[] = {{0x00000010u, 0, "low_cart"}};
  gba_symbol_register_cart(low_cart, 1);
  expect_lookups(gba_symbol_lookup, {
      {0x00000120u, "low_cart", 0x110},  // nameless BIOS entry
      {0x00004000u, "low_cart", 0x3FF0},
  });
}

TEST_F(SymbolLookup, DataSymbolsCoverTheirSizeOr32Bytes) {
  gba_data_symbol_register_cart(kData, 2);
  expect_lookups(gba_data_symbol_lookup, {
      {0x01FFFFFFu, nullptr, 0},
      {0x02000000u, "unsized", 0},
      {0x0200001Fu, "unsized", 0x1F},
      {0x02000020u, nullptr, 0},
      {0x030000FFu, "sized", 0xFF},
      {0x03000100u, nullptr, 0},
  });
}

TEST_F(SymbolLookup, EmptyOrClearedRegistriesFindNothing) {
  expect_lookups(gba_symbol_lookup, {{0x08000000u, nullptr, 0}});
  gba_symbol_register_cart(kCart, 0);
  expect_lookups(gba_symbol_lookup, {{0x08000000u, nullptr, 0}});
  gba_symbol_register_cart(kCart, 4);
  gba_symbol_register_cart(nullptr, 4);
  expect_lookups(gba_symbol_lookup, {{0x08000000u, nullptr, 0}});
  expect_lookups(gba_data_symbol_lookup, {{0x02000000u, nullptr, 0}});
}

}  // namespace
