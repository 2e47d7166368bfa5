// The reference interpreter against an independent ARMv4T: each oracle program runs under
// qemu-arm and in the interpreter, and every test block must leave the same registers and
// flags in both. The programs and the classes they leave out are described in
// corpus/harness.inc.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "armv4t/support/flat_bus.h"
#include "armv4t/support/program_runner.h"
#include "armv4t/oracle/support/block_record.h"
#include "armv4t/oracle/support/child_capture.h"
#include "armv4t/oracle/support/user_mode_run.h"
#include "support/outside_tool.h"

namespace armv4t::oracle {
namespace {

// qemu's ARMv4T core: on later cores loads into R15 interwork, the NV condition is an
// extension space and MULS keeps C by rule rather than by choice; ARMv4T is what the GBA runs.
constexpr const char* kQemuCpu = "ti925t";
constexpr std::uint32_t kImageBase = 0x02000000;  // where the oracle linker script places code
constexpr std::uint64_t kStepLimit = 5'000'000;
constexpr std::chrono::seconds kQemuTimeLimit{60};
constexpr int kMaxReportedBlocks = 25;

std::vector<std::string> program_names() {
  std::vector<std::string> names;
  std::istringstream list(ORACLE_PROGRAMS);
  std::string name;
  while (std::getline(list, name, ',')) names.push_back(name);
  return names;
}

std::string block_name(const testing::FlatBus& bus, std::uint32_t address) {
  constexpr std::size_t kMaxName = 160;
  std::string name;
  for (std::uint32_t i = 0; i < kMaxName; ++i) {
    const char c = static_cast<char>(bus.peek8(address + i));
    if (c == '\0') break;
    name += c;
  }
  return name;
}

class OracleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(OracleTest, InterpreterMatchesQemuAfterEveryBlock) {
  GBAVANTRO_NEED_TOOL("qemu-arm", "qemu-user");
  const std::string qemu = find_on_path("qemu-arm");
  const std::string base = std::string(ORACLE_PROGRAM_DIR) + "/" + GetParam();

  const ChildOutput reference = run_captured(qemu, {"-cpu", kQemuCpu, base + ".elf"},
                                             kQemuTimeLimit);
  ASSERT_TRUE(reference.started) << reference.error;
  ASSERT_FALSE(reference.timed_out) << "qemu-arm did not finish in time";
  ASSERT_EQ(reference.exit_status, 0)
      << "qemu-arm failed (status 2: the records outgrew their space)";

  const std::vector<std::uint8_t> image = testing::read_file(base + ".bin");
  ASSERT_FALSE(image.empty()) << base << ".bin";
  testing::FlatBus bus;
  ASSERT_LE(image.size(), testing::FlatBus::kEwramSize);
  bus.load(kImageBase, image);
  const UserModeRun run = run_user_mode(bus, kImageBase, kStepLimit);
  ASSERT_TRUE(run.exited) << run.error;
  ASSERT_EQ(run.exit_status, 0) << "status 2: the records outgrew their space";

  const auto expected = parse_records(reference.out);
  const auto actual = parse_records(run.out);
  ASSERT_TRUE(expected.has_value()) << "qemu wrote " << reference.out.size() << " bytes";
  ASSERT_TRUE(actual.has_value()) << "the interpreter wrote " << run.out.size() << " bytes";
  ASSERT_FALSE(expected->empty());
  ASSERT_EQ(expected->size(), actual->size()) << "the runs executed different blocks";

  int reported = 0;
  for (std::size_t i = 0; i < expected->size() && reported < kMaxReportedBlocks; ++i) {
    const BlockRecord& want = (*expected)[i];
    const BlockRecord& got = (*actual)[i];
    ASSERT_EQ(want.name_address, got.name_address) << "the runs parted before block " << i;
    const std::string differences = describe_differences(want, got);
    if (differences.empty()) continue;
    ++reported;
    ADD_FAILURE() << "block " << i << " \"" << block_name(bus, want.name_address)
                  << "\" (qemu / interpreter): " << differences;
  }
  EXPECT_EQ(bus.stray_accesses, 0u);
  EXPECT_EQ(bus.misaligned_accesses, 0u);
}

INSTANTIATE_TEST_SUITE_P(Programs, OracleTest, ::testing::ValuesIn(program_names()),
                         [](const auto& param_info) { return param_info.param; });

// The comparison itself: a blind spot here would let every block pass.
TEST(BlockRecordTest, ComparesEveryRegisterAndOnlyTheConditionFlags) {
  BlockRecord base{};
  for (int reg = 0; reg < 16; ++reg) base.r[reg] = 0x1000u * static_cast<std::uint32_t>(reg);
  base.cpsr = 0x60000010;

  struct Case {
    const char* what;
    int reg;              // register to change, or -1
    std::uint32_t cpsr;   // status word of the second record
    const char* expected; // description, empty when the records agree
  };
  const Case cases[] = {
      {"identical", -1, 0x60000010, ""},
      {"mode and T bits are not compared", -1, 0x60000030, ""},
      {"r0", 0, 0x60000010, "r0 0x00000000 / 0x00000001"},
      {"r13", 13, 0x60000010, "r13 0x0000D000 / 0x0000D001"},
      {"r15", 15, 0x60000010, "r15 0x0000F000 / 0x0000F001"},
      {"V", -1, 0x70000010, "NZCV 0110 / 0111"},
      {"N", -1, 0xE0000010, "NZCV 0110 / 1110"},
      {"r7 and Z", 7, 0x20000010, "r7 0x00007000 / 0x00007001; NZCV 0110 / 0010"},
  };
  for (const Case& c : cases) {
    BlockRecord other = base;
    if (c.reg >= 0) other.r[c.reg] += 1;
    other.cpsr = c.cpsr;
    EXPECT_EQ(describe_differences(base, other), c.expected) << c.what;
  }
}

TEST(BlockRecordTest, RecordsComeBackInBlockOrderAndPartialOnesAreRefused) {
  // Two records as the programs push them: the second block's record sits lower in memory.
  std::vector<std::uint8_t> bytes(2 * kRecordBytes, 0);
  auto put = [&](std::size_t record, std::size_t word, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
      bytes[record * kRecordBytes + word * 4 + b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
  };
  put(1, 3, 0xAAAA0000);  // first block: r0
  put(1, 17, 0x100);      // first block: name
  put(0, 16, 0xBBBB0000); // second block: r14
  put(0, 0, 0x02030000);  // second block: r13
  const auto records = parse_records(bytes);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].r[0], 0xAAAA0000u);
  EXPECT_EQ((*records)[0].name_address, 0x100u);
  EXPECT_EQ((*records)[1].r[14], 0xBBBB0000u);
  EXPECT_EQ((*records)[1].r[13], 0x02030000u);

  bytes.pop_back();
  EXPECT_FALSE(parse_records(bytes).has_value());
}

}  // namespace
}  // namespace armv4t::oracle
