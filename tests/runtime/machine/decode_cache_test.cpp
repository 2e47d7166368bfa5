// The interpreter's decode cache: a slot serves only the word it was decoded from, so code that
// rewrites itself runs the new instruction, in RAM and wherever a read page covers the fetch;
// and its mark of the instructions that may touch a register bank, which the forced step trusts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "armv4t/arm_decode.h"
#include "armv4t/interpreter.h"
#include "armv4t/thumb_decode.h"
#include "overlay/bridge/decode_cache.h"
#include "runtime/core/runtime_arm.h"
#include "support/machine_fixture.h"

namespace gbavantro::testing {
namespace {

using DecodeCacheTest = MachineTest;

constexpr std::uint16_t kMovsR0Imm1 = 0x2001;  // movs r0,#1
constexpr std::uint16_t kMovsR0Imm2 = 0x2002;  // movs r0,#2
constexpr std::uint32_t kArmMovR0Imm1 = 0xE3A00001;

TEST_F(DecodeCacheTest, RewrittenCodeIsDecodedAgain) {
  interp_common::decode_cache_clear();
  for (const std::uint32_t pc : {kIwram + 0x100, kEwram + 0x100}) {
    SCOPED_TRACE(pc);
    bus_->write16(pc, kMovsR0Imm1);
    const armv4t::Instr first = interp_common::fetch_decode_cached(*bus_, pc, true);
    EXPECT_EQ(first.raw, kMovsR0Imm1);
    EXPECT_EQ(first.op2.imm, 1u);
    bus_write_u16(pc, kMovsR0Imm2);  // through the bus functions, as guest stores go
    const armv4t::Instr second = interp_common::fetch_decode_cached(*bus_, pc, true);
    EXPECT_EQ(second.raw, kMovsR0Imm2);
    EXPECT_EQ(second.op2.imm, 2u);
    EXPECT_EQ(second.address, pc);
  }
}

TEST_F(DecodeCacheTest, TheSameAddressInArmAndThumbAreDifferentSlots) {
  interp_common::decode_cache_clear();
  const std::uint32_t pc = kIwram + 0x200;
  bus_->write32(pc, kArmMovR0Imm1);
  const armv4t::Instr arm = interp_common::fetch_decode_cached(*bus_, pc, false);
  const armv4t::Instr thumb = interp_common::fetch_decode_cached(*bus_, pc, true);
  EXPECT_FALSE(arm.is_thumb);
  EXPECT_TRUE(thumb.is_thumb);
  EXPECT_EQ(arm.raw, kArmMovR0Imm1);
  EXPECT_EQ(thumb.raw, kArmMovR0Imm1 & 0xFFFFu);
  // A cached slot is never wrong: each equals a fresh decode of what the bus holds.
  const armv4t::Instr fresh = armv4t::ThumbDecoder::decode(bus_->read16(pc), pc);
  EXPECT_EQ(interp_common::fetch_decode_cached(*bus_, pc, true).raw, fresh.raw);
}

// Memory whose every read is a function of the address, writes dropped: two steps of the same
// instruction from the same registers see the same data.
class PatternBus final : public armv4t::Bus {
 public:
  std::uint8_t read8(std::uint32_t address) override { return static_cast<std::uint8_t>(pattern(address)); }
  std::uint16_t read16(std::uint32_t address) override { return static_cast<std::uint16_t>(pattern(address)); }
  std::uint32_t read32(std::uint32_t address) override { return pattern(address); }
  void write8(std::uint32_t, std::uint8_t) override {}
  void write16(std::uint32_t, std::uint16_t) override {}
  void write32(std::uint32_t, std::uint32_t) override {}
  std::uint32_t access_cycles(std::uint32_t address, std::uint8_t size, bool sequential) const override {
    return 1 + (address >> 24 & 3) + (size == 4 ? 1 : 0) + (sequential ? 0 : 1);
  }

 private:
  static std::uint32_t pattern(std::uint32_t address) { return address * 0x9E3779B9u ^ 0x5A5A1234u; }
};

struct StepOutcome {
  armv4t::StepResult result;
  std::uint32_t cycles;
  armv4t::CPUState state;
};

// The same registers and flags, with every bank and SPSR filled from `bank_seed`.
armv4t::CPUState state_with_banks(std::uint32_t mode, bool thumb, std::uint32_t bank_seed) {
  armv4t::CPUState s;
  std::memset(&s, 0, sizeof s);
  for (std::uint32_t r = 0; r < 16; ++r) s.R[r] = 0x03000000 + r * 0x44 + (r & 1);
  s.cpsr.mode = mode & armv4t::kModeMask;
  s.cpsr.c = 1;
  s.cpsr.z = 1;
  s.cpsr.t = thumb ? 1 : 0;
  s.thumb_state = thumb;
  for (int b = 0; b < armv4t::kBankCount; ++b) {
    s.r13_bank[b] = bank_seed + 0x100 * b;
    s.r14_bank[b] = bank_seed + 0x100 * b + 4;
    s.spsr_bank[b] = (bank_seed & 0xF0000000u) | armv4t::kModeUser | (b << 5 & armv4t::kCpsrT);
  }
  for (int i = 0; i < 5; ++i) {
    s.usr_r8_r12[i] = bank_seed + 0x40 + i;
    s.fiq_r8_r12[i] = bank_seed + 0x80 + i;
  }
  return s;
}

StepOutcome step_once(const armv4t::Instr& instr, armv4t::CPUState state) {
  PatternBus bus;
  std::uint32_t cycles = 0;
  const armv4t::StepResult result = armv4t::Interpreter::step(state, bus, instr, &cycles);
  return {result, cycles, state};
}

bool same_banks(const armv4t::CPUState& a, const armv4t::CPUState& b) {
  return std::memcmp(a.r13_bank, b.r13_bank, sizeof a.r13_bank) == 0 &&
         std::memcmp(a.r14_bank, b.r14_bank, sizeof a.r14_bank) == 0 &&
         std::memcmp(a.spsr_bank, b.spsr_bank, sizeof a.spsr_bank) == 0 &&
         std::memcmp(a.usr_r8_r12, b.usr_r8_r12, sizeof a.usr_r8_r12) == 0 &&
         std::memcmp(a.fiq_r8_r12, b.fiq_r8_r12, sizeof a.fiq_r8_r12) == 0;
}

// The forced step converts only R0-R15 and the status word for an instruction the cache marks
// as bank-free. Such an instruction, stepped from the same registers in every mode, must come
// out the same whatever the banks hold, leave them untouched and keep the mode. Every Thumb
// halfword and a fixed sample of ARM words are checked; the bank-touching forms are held marked.
TEST(DecodeCacheBanks, BankFreeInstructionsNeitherReadNorWriteTheBanks) {
  constexpr std::uint32_t kModes[] = {armv4t::kModeUser, armv4t::kModeFiq, armv4t::kModeIrq,
                                      armv4t::kModeSupervisor, armv4t::kModeSystem};
  constexpr std::uint32_t kAddress = 0x08000100;
  constexpr int kArmSamples = 60000;
  std::vector<armv4t::Instr> records;
  for (std::uint32_t half = 0; half <= 0xFFFF; ++half) {
    records.push_back(armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(half), kAddress));
  }
  std::mt19937 random(24);
  for (int i = 0; i < kArmSamples; ++i) records.push_back(armv4t::ArmDecoder::decode(random(), kAddress));

  int checked = 0;
  for (const armv4t::Instr& instr : records) {
    if (interp_common::needs_banks(instr)) continue;
    for (const std::uint32_t mode : kModes) {
      const armv4t::CPUState a = state_with_banks(mode, instr.is_thumb, 0x11110000u);
      const armv4t::CPUState b = state_with_banks(mode, instr.is_thumb, 0xEEEE0000u);
      const StepOutcome from_a = step_once(instr, a);
      const StepOutcome from_b = step_once(instr, b);
      SCOPED_TRACE(::testing::Message() << std::hex << "raw 0x" << instr.raw << " thumb " << instr.is_thumb
                                        << " mode 0x" << mode);
      ASSERT_EQ(from_a.result, from_b.result);
      ASSERT_EQ(from_a.cycles, from_b.cycles);
      ASSERT_EQ(std::memcmp(from_a.state.R, from_b.state.R, sizeof from_a.state.R), 0);
      ASSERT_EQ(armv4t::cpsr_pack(from_a.state.cpsr), armv4t::cpsr_pack(from_b.state.cpsr));
      ASSERT_EQ(from_a.state.cpsr.mode, mode);
      ASSERT_TRUE(same_banks(from_a.state, a));
      ASSERT_TRUE(same_banks(from_b.state, b));
    }
    ++checked;
  }
  EXPECT_GT(checked, 60000);

  // Status transfers, user-bank transfers and S-set writes to R15 are marked.
  constexpr std::uint32_t kMarked[] = {
      0xE16FF000,  // msr spsr_fsxc, r0
      0xE121F000,  // msr cpsr_c, r0
      0xE14F0000,  // mrs r0, spsr
      0xE10F0000,  // mrs r0, cpsr
      0xE8D02000,  // ldmia r0, {sp}^
      0xE8FD8000,  // ldmia sp!, {pc}^
      0xE8C02000,  // stmia r0, {sp}^
      0xE1B0F00E,  // movs pc, lr
      0xE25EF004,  // subs pc, lr, #4
      0xE13FF000,  // teqp pc, r0 (teq with Rd 15)
  };
  for (const std::uint32_t word : kMarked) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << word);
    EXPECT_TRUE(interp_common::needs_banks(armv4t::ArmDecoder::decode(word, kAddress)));
  }
}

}  // namespace
}  // namespace gbavantro::testing
