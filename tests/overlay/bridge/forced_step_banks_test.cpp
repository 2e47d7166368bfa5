// Forced interpretation writes the register banks back to the runtime's record only after steps
// that may have changed them. Each case runs one bank-touching instruction through the forced
// step and checks the banks it must leave in g_cpu, and that a plain step leaves every bank of
// g_cpu as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "overlay/bridge/support/bridge_machine.h"
#include "runtime/core/runtime_arm.h"

namespace {

using namespace bridge_test;

constexpr std::uint32_t kEntry = kRomBase;
constexpr std::uint32_t kData = 0x03000100;
constexpr std::uint32_t kDataWord = 0x03001234;

// Encodings checked against the assembler.
constexpr std::uint32_t kMsrSpsrAllR0 = 0xE16FF000;  // msr spsr_fsxc, r0
constexpr std::uint32_t kMsrCpsrCR0 = 0xE121F000;    // msr cpsr_c, r0
constexpr std::uint32_t kLdmR0SpUser = 0xE8D02000;   // ldmia r0, {sp}^
constexpr std::uint32_t kAddR1_1 = 0xE2811001;       // add r1, r1, #1

struct BankCase {
  const char* name;
  std::uint32_t word;
  std::uint32_t mode;
  std::uint32_t r0;
};
void PrintTo(const BankCase& c, std::ostream* os) { *os << c.name; }

//                       name               instruction     mode                  r0
const BankCase kCases[] = {
    {"MsrSpsr",          kMsrSpsrAllR0,  ARM_MODE_IRQ,         0x600000D3},
    {"MsrModeSwitch",    kMsrCpsrCR0,    ARM_MODE_SYSTEM,      0x000000D3},
    {"UserBankLoad",     kLdmR0SpUser,   ARM_MODE_IRQ,         kData},
    {"PlainAdd",         kAddR1_1,       ARM_MODE_IRQ,         0},
};

class ForcedStepBanks : public ::testing::TestWithParam<BankCase> {
 protected:
  BridgeMachine machine;
};

TEST_P(ForcedStepBanks, LeaveTheBanksTheInstructionWrote) {
  const BankCase& c = GetParam();
  machine.put_arm(kEntry, {c.word});
  machine.bus().write32(kData, kDataWord);
  for (std::uint32_t b = 0; b < ARM_BANK_COUNT; ++b) {
    g_cpu.r13_bank[b] = 0x03007000 + 0x10 * b;
    g_cpu.r14_bank[b] = 0x08000100 + 0x10 * b;
    g_cpu.spsr_bank[b] = 0x1F;
  }
  g_cpu.cpsr = c.mode | CPSR_I_BIT | (1u << 6);
  g_cpu.R[0] = c.r0;
  g_cpu.R[1] = 5;
  g_cpu.R[13] = 0x03007F00;
  g_cpu.R[14] = 0x08000200;
  g_cpu.R[15] = kEntry;
  ArmCpuState expected;
  std::memcpy(&expected, &g_cpu, sizeof expected);
  expected.R[15] = kEntry + 4;
  const std::string name = c.name;
  if (name == "MsrSpsr") {
    expected.spsr_bank[ARM_BANK_IRQ] = c.r0;
  } else if (name == "MsrModeSwitch") {
    // System shares the user bank; Supervisor's SP and LR come in.
    expected.cpsr = c.r0;
    expected.r13_bank[ARM_BANK_USER] = 0x03007F00;
    expected.r14_bank[ARM_BANK_USER] = 0x08000200;
    expected.R[13] = g_cpu.r13_bank[ARM_BANK_SUPERVISOR];
    expected.R[14] = g_cpu.r14_bank[ARM_BANK_SUPERVISOR];
  } else if (name == "UserBankLoad") {
    expected.r13_bank[ARM_BANK_USER] = kDataWord;
  } else {
    expected.R[1] = 6;
  }

  runtime_force_interp_step();

  EXPECT_EQ(0, std::memcmp(&expected, &g_cpu, sizeof expected));
  for (int r = 0; r < 16; ++r) EXPECT_EQ(g_cpu.R[r], expected.R[r]) << "r" << r;
  EXPECT_EQ(g_cpu.cpsr, expected.cpsr);
  for (std::uint32_t b = 0; b < ARM_BANK_COUNT; ++b) {
    EXPECT_EQ(g_cpu.r13_bank[b], expected.r13_bank[b]) << "r13 bank " << b;
    EXPECT_EQ(g_cpu.r14_bank[b], expected.r14_bank[b]) << "r14 bank " << b;
    EXPECT_EQ(g_cpu.spsr_bank[b], expected.spsr_bank[b]) << "spsr bank " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ForcedStepBanks, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
