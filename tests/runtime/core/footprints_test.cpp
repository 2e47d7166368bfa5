// Instruction footprints: the GFP1 file and the CSV tail checked byte by byte, and the query.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/runtime_arm.h"
#include "support/temp_dir.h"

namespace {

using gbavantro::testing::read_bytes;
using gbavantro::testing::TempDir;

// Checks the footprint recorder from the outside: known CPU states are recorded, then saved or
// queried, and the result is compared with bytes or text built by hand. The footprint helper sets
// the globals g_cpu and g_runtime_cycles, and runtime_insn_fp takes its record from them. put_le
// writes the low byte first whatever the host's byte order, so the expected file does not depend
// on the machine.
void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Records one footprint of a state that names the record: R[n] = k * 0x100 + n.
void footprint(uint32_t k, uint32_t pc) {
  for (uint32_t n = 0; n < 16; ++n) g_cpu.R[n] = k * 0x100u + n;
  // Replaces the value the loop gave R15, so the PC is the one register that does not follow the k
  // * 0x100 + n pattern.
  g_cpu.R[15] = pc;
  g_cpu.cpsr = 0x3Fu + k;
  // The added 2^40 pushes the stamp past 32 bits, so a shortened cycle count would show. For k = 2
  // it is 1099511629776.
  g_runtime_cycles = 1000ull * k + (1ull << 40);
  runtime_insn_fp();
}

class Footprints : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runtime_insn_trace = 1;
    runtime_fp_reset();
  }
  // The trace switch and the records are global, so both are cleared for the tests that follow.
  void TearDown() override {
    g_runtime_insn_trace = 0;
    runtime_fp_reset();
  }
  TempDir dir;
};

TEST_F(Footprints, NothingIsWrittenBeforeTheFirstFootprint) {
  EXPECT_EQ(runtime_fp_count(), 0u);
  // An empty recorder returns 0 and creates no file at all, not one that holds just a header.
  EXPECT_EQ(runtime_fp_save_file(dir.file("none.gfp").c_str()), 0u);
  EXPECT_EQ(runtime_fp_save_tail_csv(dir.file("none.csv").c_str(), 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.file("none.gfp")));
  uint64_t stamps[1];
  EXPECT_EQ(runtime_fp_query_pc(0, 1, stamps), 0u);
}

TEST_F(Footprints, Gfp1FileHoldsTheRecordsOldestFirst) {
  footprint(1, 0x08000100u);
  footprint(2, 0x08000102u);
  footprint(3, 0x08000104u);
  const std::string path = dir.file("fp.gfp");
  ASSERT_EQ(runtime_fp_save_file(path.c_str()), 3u);
  // The header takes 16 bytes: four letters, the record size 80 and a 64-bit count. A record is 8
  // bytes of cycles, 4 of PC, 4 of CPSR and 16 registers of 4, so three of them make a file of 256
  // bytes.
  std::vector<uint8_t> expected = {'G', 'F', 'P', '1'};
  put_le(expected, 80, 4);
  put_le(expected, 3, 8);
  for (uint32_t k = 1; k <= 3; ++k) {
    put_le(expected, 1000ull * k + (1ull << 40), 8);
    put_le(expected, 0x08000100u + 2 * (k - 1), 4);
    put_le(expected, 0x3Fu + k, 4);
    for (uint32_t n = 0; n < 15; ++n) put_le(expected, k * 0x100u + n, 4);
    put_le(expected, 0x08000100u + 2 * (k - 1), 4);
  }
  ASSERT_EQ(expected.size(), 16u + 3 * 80);
  EXPECT_EQ(read_bytes(path), expected);
  EXPECT_EQ(runtime_fp_save_file(nullptr), 0u);
  // The parent directory does not exist; the save reports 0 records and does not create it.
  EXPECT_EQ(runtime_fp_save_file(dir.file("missing/fp.gfp").c_str()), 0u);
}

TEST_F(Footprints, CsvTailHoldsTheNewestRecords) {
  footprint(1, 0x08000100u);
  footprint(2, 0x08000102u);
  footprint(3, 0x08000104u);
  const std::string path = dir.file("tail.csv");
  // Two of three records are asked for, so k = 2 and k = 3 remain. They stay oldest first, and idx
  // counts from 0 within the tail.
  ASSERT_EQ(runtime_fp_save_tail_csv(path.c_str(), 2), 2u);
  const std::vector<uint8_t> bytes = read_bytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "idx,cycles,pc,cpsr,r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10,r11,r12,sp,lr,r15\n"
            "0,1099511629776,0x08000102,0x00000041,0x00000200,0x00000201,0x00000202,0x00000203,0x00000204,"
            "0x00000205,0x00000206,0x00000207,0x00000208,0x00000209,0x0000020A,0x0000020B,0x0000020C,"
            "0x0000020D,0x0000020E,0x08000102\n"
            "1,1099511630776,0x08000104,0x00000042,0x00000300,0x00000301,0x00000302,0x00000303,0x00000304,"
            "0x00000305,0x00000306,0x00000307,0x00000308,0x00000309,0x0000030A,0x0000030B,0x0000030C,"
            "0x0000030D,0x0000030E,0x08000104\n");
  EXPECT_EQ(runtime_fp_save_tail_csv(path.c_str(), 0), 3u) << "0 means all";
  EXPECT_EQ(runtime_fp_save_tail_csv(path.c_str(), 10), 3u);
}

TEST_F(Footprints, QueryReturnsTheOldestMatchesUpToMax) {
  footprint(1, 0x08000100u);
  footprint(2, 0x08000200u);
  footprint(3, 0x08000100u);
  footprint(4, 0x08000100u);
  uint64_t stamps[4] = {};
  // Records 1, 3 and 4 match. With room for two, the result is 1 and 3, so the newest match is the
  // one left out.
  ASSERT_EQ(runtime_fp_query_pc(0x08000100u, 2, stamps), 2u);
  EXPECT_EQ(stamps[0], 1000ull + (1ull << 40));
  EXPECT_EQ(stamps[1], 3000ull + (1ull << 40));
  // No room or no buffer gives 0, not the number of matches, so neither call can be used to size a
  // buffer.
  EXPECT_EQ(runtime_fp_query_pc(0x08000100u, 0, stamps), 0u);
  EXPECT_EQ(runtime_fp_query_pc(0x08000100u, 4, nullptr), 0u);
  // Queries leave the records in place; the reset below is what drops them.
  EXPECT_EQ(runtime_fp_count(), 4u);
  runtime_fp_reset();
  EXPECT_EQ(runtime_fp_count(), 0u);
  EXPECT_EQ(runtime_fp_query_pc(0x08000100u, 4, stamps), 0u);
}

}  // namespace
