// The demo family as linked (the program's own in a tree that translates no other images): the
// demo cartridge and our BIOS. Its tables must keep the invariants dispatch relies on, its
// symbol table registers itself before main, and its expected digests are those of the images
// it was translated from.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gba/digest/crc32.h"
#include "gba/digest/sha1.h"
#include "runner/config/expected_digests.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/symbol_lookup.h"
#include "support/temp_dir.h"

extern "C" void gf_start_vector(void);
extern "C" void bios_reset_vector(void);
extern "C" void bios_swi_vector(void);
extern "C" void bios_irq_vector(void);

namespace {

// Sorted, one row per address and set, one start row per function at its lowest address, and
// each function's rows on consecutive instructions of its own set.
void check_table(const DispatchEntry* rows, std::uint32_t count) {
  ASSERT_GT(count, 0u);
  ASSERT_NE(rows, nullptr);
  struct Seen {
    std::uint32_t start_rows = 0;
    std::uint32_t start = 0;
    std::uint32_t last = 0;
    std::uint8_t thumb = 0;
  };
  std::map<TranslatedFn, Seen> functions;
  for (std::uint32_t i = 0; i < count; ++i) {
    const DispatchEntry& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " at 0x" << std::hex << row.addr);
    ASSERT_EQ(row.addr & 1u, 0u);
    ASSERT_NE(row.fn, nullptr);
    if (i > 0) {
      ASSERT_LE(rows[i - 1].addr, row.addr);
      ASSERT_FALSE(rows[i - 1].addr == row.addr && rows[i - 1].thumb == row.thumb);
    }
    Seen& seen = functions[row.fn];
    if (row.resume == 0) {
      ++seen.start_rows;
      seen.start = row.addr;
      seen.thumb = row.thumb;
      ASSERT_EQ(seen.last, 0u) << "start row after a resume row of the same function";
    } else {
      ASSERT_EQ(row.resume, 1u);
      ASSERT_EQ(row.thumb, seen.thumb);
      ASSERT_EQ(row.addr, seen.last + (row.thumb ? 2u : 4u)) << "rows of one function are consecutive";
    }
    seen.last = row.addr;
  }
  for (const auto& [fn, seen] : functions) EXPECT_EQ(seen.start_rows, 1u);
}

const DispatchEntry* find_row(const DispatchEntry* rows, std::uint32_t count, std::uint32_t addr, std::uint8_t thumb) {
  for (std::uint32_t i = 0; i < count; ++i) {
    if (rows[i].addr == addr && rows[i].thumb == thumb) return &rows[i];
  }
  return nullptr;
}

TEST(DemoFamily, DispatchTablesKeepTheirInvariants) {
  check_table(kDispatchTable, kDispatchTableLen);
  check_table(kBiosDispatchTable, kBiosDispatchTableLen);
}

TEST(DemoFamily, EntryPointsHaveStartRows) {
  struct Entry {
    const DispatchEntry* table;
    std::uint32_t count, addr;
    TranslatedFn fn;
  };
  const Entry entries[] = {
      {kDispatchTable, kDispatchTableLen, 0x08000000, gf_start_vector},
      {kBiosDispatchTable, kBiosDispatchTableLen, 0x00, bios_reset_vector},
      {kBiosDispatchTable, kBiosDispatchTableLen, 0x08, bios_swi_vector},
      {kBiosDispatchTable, kBiosDispatchTableLen, 0x18, bios_irq_vector},
  };
  for (const Entry& e : entries) {
    const DispatchEntry* row = find_row(e.table, e.count, e.addr, 0);
    ASSERT_NE(row, nullptr) << std::hex << e.addr;
    EXPECT_EQ(row->fn, e.fn);
    EXPECT_EQ(row->resume, 0u);
  }
  // The demo's interrupt handler is named by its configuration.
  const DispatchEntry* handler = find_row(kDispatchTable, kDispatchTableLen, 0x08000200, 0);
  ASSERT_NE(handler, nullptr);
  EXPECT_STREQ(gba_symbol_lookup(0x08000200, nullptr), "gf_irq_08000200");
}

// A handler's BX LR reaches the interrupt return through dispatch, and a yield may resume it at
// its second instruction.
TEST(DemoFamily, BiosInterruptReturnIsTranslated) {
  const DispatchEntry* entry = find_row(kBiosDispatchTable, kBiosDispatchTableLen, 0x30, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->resume, 0u);
  const DispatchEntry* second = find_row(kBiosDispatchTable, kBiosDispatchTableLen, 0x34, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->fn, entry->fn);
  EXPECT_EQ(second->resume, 1u);
}

TEST(DemoFamily, SymbolTableIsRegisteredBeforeMain) {
  std::int32_t offset = -1;
  EXPECT_STREQ(gba_symbol_lookup(0x08000000, &offset), "gf_start_vector");
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(gba_symbol_lookup(0x02000000, &offset), nullptr) << "nothing lies below the first function";
}

TEST(DemoFamily, ExpectedDigestsAreThoseOfTheTranslatedImages) {
  const std::vector<std::uint8_t> rom = gbavantro::testing::read_bytes(GBAVANTRO_CART_DIR "/demo.gba");
  const std::vector<std::uint8_t> bios = gbavantro::testing::read_bytes(GBAVANTRO_FIRMWARE_DIR "/vantro_bios.bin");
  ASSERT_FALSE(rom.empty());
  ASSERT_FALSE(bios.empty());
  const gbavantro::ExpectedDigests& d = gbavantro::expected_digests();
  EXPECT_EQ(d.rom_sha1, gba::sha1(rom.data(), rom.size()).hex());
  EXPECT_EQ(d.rom_crc32, gba::crc32(rom.data(), rom.size()));
  EXPECT_EQ(d.bios_sha1, gba::sha1(bios.data(), bios.size()).hex());
  EXPECT_EQ(d.rom_size, rom.size()) << "the start-up check requires the translated image's size";
}

}  // namespace
