// I/O writes made by guest code through the runtime's bus functions land in the capture ring
// with the guest cycle clock and the pc of the store, in every width; the game's shutdown
// record of that ring shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gba/io/gba_io_regs.h"
#include "gba/bus/gba_memory.h"
#include "gba/bus/gba_mmio_capture.h"
#include "gba/ppu/gba_ppu_regs.h"
#include "runtime/machine/support/published_machine.h"
#include "runner/e2e/support/run_program.h"
#include "support/temp_dir.h"

namespace gbavantro::testing {
namespace {


gba::MmioCapEntry newest_capture() {
  gba::MmioCapEntry entry{};
  std::uint64_t first = 0;
  const std::uint64_t total = gba::gba_mmio_cap_total();
  if (total == 0 || gba::gba_mmio_cap_query(total - 1, 1, &entry, &first) != 1) ADD_FAILURE() << "nothing captured";
  return entry;
}

using CaptureStamps = PublishedMachine;

TEST_F(CaptureStamps, EachWriteCarriesTheCycleAndPcOfItsStore) {
  ASSERT_TRUE(gba::gba_mmio_cap_enabled());
  struct Store {
    std::uint32_t advance;  // cycles ticked before the store
    std::uint32_t pc;
    std::uint32_t offset;
    std::uint32_t width;
    std::uint32_t value;
  };
  const Store stores[] = {
      {123, 0x08000ABC, gba::video::BG0HOFS, 2, 0x0155},
      {4096, 0x03000010, gba::io::DISPCNT, 4, 0x01000403},
      {1, 0x080001F2, gba::video::BG0HOFS + 1, 1, 0x01},
      {300000, 0x00000128, gba::video::bg_vofs(1), 2, 0x00AA},  // past a whole frame: the clock, not device time
  };
  std::uint64_t clock = 0;
  for (const Store& s : stores) {
    SCOPED_TRACE(s.offset);
    runtime_tick(s.advance);
    clock += s.advance;
    ASSERT_EQ(g_runtime_cycles, clock);
    g_cpu.R[15] = s.pc;
    const std::uint64_t before = gba::gba_mmio_cap_total();
    if (s.width == 1) bus_write_u8(gba::kIoBase + s.offset, s.value);
    if (s.width == 2) bus_write_u16(gba::kIoBase + s.offset, s.value);
    if (s.width == 4) bus_write_u32(gba::kIoBase + s.offset, s.value);
    ASSERT_EQ(gba::gba_mmio_cap_total(), before + 1);
    const gba::MmioCapEntry e = newest_capture();
    EXPECT_EQ(e.cycle, clock);
    EXPECT_EQ(e.pc, s.pc);
    EXPECT_EQ(e.address, gba::kIoBase + s.offset);
    EXPECT_EQ(e.width, s.width);
    EXPECT_EQ(e.value, s.value);
  }
}

}  // namespace
}  // namespace gbavantro::testing

namespace gbavantro::testing {
namespace {

// The game's record of I/O writes, taken at shutdown from the same ring: the demo's stores
// carry a running clock and the pcs of its code, not zeros.
TEST(CaptureRecord, GameRunStampsEveryRowWithClockAndPc) {
  TempDir dir;
  const std::filesystem::path exe = copy_game_executable(dir.path());
  const ProgramResult r = run_program(ProgramRun{
      exe,
      {"--rom", std::string(GBAVANTRO_CART_DIR) + "/demo.gba", "--bios",
       std::string(GBAVANTRO_FIRMWARE_DIR) + "/vantro_bios.bin", "--save", dir.file("demo.sav"), "--no-window",
       "--frames", "10"},
      dir.path(),
      {{"GBAVANTRO_MMIO_DUMP", "mmio.csv"}},
      {}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream in(dir.file("mmio.csv"));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  ASSERT_EQ(line, "idx,cycle,pc,addr,value,size");
  std::size_t rows = 0;
  std::uint64_t last_cycle = 0;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    unsigned long long index = 0, cycle = 0;
    unsigned pc = 0, address = 0, value = 0, width = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu,%llu,0x%x,0x%x,0x%x,%u", &index, &cycle, &pc, &address, &value, &width), 6);
    EXPECT_NE(pc, 0u);
    EXPECT_GT(cycle, 0u);
    EXPECT_GE(cycle, last_cycle);  // one run, no state loaded: the clock only moves on
    last_cycle = cycle;
    ++rows;
  }
  EXPECT_GT(rows, 10u);
}

}  // namespace
}  // namespace gbavantro::testing
