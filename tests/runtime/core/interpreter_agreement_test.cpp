// The flag, condition and shift functions agree with the reference interpreter: each case runs
// one ARM instruction through the interpreter and the same operation through the runtime's
// functions, from the same registers and flags.
#include <gtest/gtest.h>

#include <cstdint>

#include "armv4t/arm_decode.h"
#include "armv4t/bus.h"
#include "armv4t/cpu_state.h"
#include "armv4t/interpreter.h"
#include "runtime/core/runtime_arm.h"

namespace {

// Runs single ARM instruction words through the interpreter and checks the runtime's C functions
// against the outcome. The path is the same in the three cases: interpret() builds a fresh CPU
// state and steps one word, then g_cpu.cpsr is loaded with the same starting flags and the
// matching runtime function is called. g_cpu is global and the functions under test change its
// flags, so the status word has to be loaded again before every runtime call.
constexpr uint32_t kPc = 0x08000000u;
constexpr uint32_t kNzcv = CPSR_N_BIT | CPSR_Z_BIT | CPSR_C_BIT | CPSR_V_BIT;

// Interpreter::step needs a bus, but the words used here are register operations and branches,
// which access no data memory, so reads can give zero and writes can vanish.
class NoMemory final : public armv4t::Bus {
 public:
  uint8_t read8(uint32_t) override { return 0; }
  uint16_t read16(uint32_t) override { return 0; }
  uint32_t read32(uint32_t) override { return 0; }
  void write8(uint32_t, uint8_t) override {}
  void write16(uint32_t, uint16_t) override {}
  void write32(uint32_t, uint32_t) override {}
};

struct Outcome {
  uint32_t r0;
  uint32_t cpsr;
  armv4t::StepResult result;
};

// Runs `word` with R1 = a, R2 = b and the given status word.
Outcome interpret(uint32_t word, uint32_t a, uint32_t b, uint32_t cpsr) {
  armv4t::CPUState state{};
  state.R[1] = a;
  state.R[2] = b;
  // R15 holds the address of the instruction itself, the same one given to the decoder.
  state.R[15] = kPc;
  armv4t::cpsr_unpack(state.cpsr, cpsr);
  NoMemory bus;
  const armv4t::Instr instr = armv4t::ArmDecoder::decode(word, kPc);
  uint32_t cycles = 1;
  const armv4t::StepResult result = armv4t::Interpreter::step(state, bus, instr, &cycles);
  return {state.R[0], armv4t::cpsr_pack(state.cpsr), result};
}

// The values sit on sign and carry edges. 0xF0F0F0F1 has both bit 31 and bit 0 set, so a shift by
// exactly 32 carries out a one in either direction.
const uint32_t kValues[] = {0x00000000u, 0x00000001u, 0x7FFFFFFFu, 0x80000000u,
                            0xFFFFFFFFu, 0x12345678u, 0xF0F0F0F1u, 0x0000FFFFu};
const uint32_t kFlagStates[] = {ARM_MODE_SYSTEM, ARM_MODE_SYSTEM | kNzcv, ARM_MODE_SYSTEM | CPSR_C_BIT,
                                ARM_MODE_SYSTEM | CPSR_V_BIT | CPSR_Z_BIT};

TEST(InterpreterAgreement, ShiftsByRegister) {
  // MOVS r0, r1, <shift> r2: the interpreter shifts by the low byte of r2.
  struct Kind { const char* name; uint32_t word; uint32_t (*fn)(uint32_t, uint32_t, int); };
  // The words differ in bits 5 and 6, which choose the shift type; bit 4 marks a shift amount
  // taken from a register.
  const Kind kinds[] = {{"lsl", 0xE1B00211u, arm_shift_lsl},
                        {"lsr", 0xE1B00231u, arm_shift_lsr},
                        {"asr", 0xE1B00251u, arm_shift_asr},
                        {"ror", 0xE1B00271u, arm_shift_ror}};
  // Amounts cluster around 32, where the rules change: LSL by 32 gives 0 with bit 0 as carry, by
  // 33 gives 0 with carry clear. ROR by 64 keeps the value but copies bit 31 to the carry, while
  // an amount of 0 leaves the carry alone.
  const uint32_t amounts[] = {0, 1, 7, 31, 32, 33, 40, 63, 64, 65, 96, 255};
  for (const Kind& k : kinds) {
    for (uint32_t value : kValues) {
      for (uint32_t amount : amounts) {
        for (uint32_t carry_in : {0u, CPSR_C_BIT}) {
          SCOPED_TRACE(::testing::Message() << k.name << std::hex << " value=0x" << value << std::dec
                                            << " amount=" << amount << " cin=" << (carry_in != 0));
          const uint32_t before = ARM_MODE_SYSTEM | CPSR_V_BIT | carry_in;
          const Outcome ref = interpret(k.word, value, amount, before);
          g_cpu.cpsr = before;
          const uint32_t shifted = k.fn(value, amount, 1);
          EXPECT_EQ(shifted, ref.r0);
          // MOVS also sets N and Z from its result, so the comparison is limited to the carry.
          EXPECT_EQ(g_cpu.cpsr & CPSR_C_BIT, ref.cpsr & CPSR_C_BIT);
        }
      }
    }
  }
}

TEST(InterpreterAgreement, ArithmeticFlags) {
  struct Kind {
    const char* name;
    uint32_t word;  // <op>S r0, r1, r2
    void (*set)(uint32_t a, uint32_t b, uint32_t cin, uint32_t result);
  };
  const Kind kinds[] = {
      {"adds", 0xE0910002u, [](uint32_t a, uint32_t b, uint32_t, uint32_t r) { arm_set_nzcv_add(a, b, r); }},
      {"adcs", 0xE0B10002u, [](uint32_t a, uint32_t b, uint32_t c, uint32_t r) { arm_set_nzcv_adc(a, b, c, r); }},
      {"subs", 0xE0510002u, [](uint32_t a, uint32_t b, uint32_t, uint32_t r) { arm_set_nzcv_sub(a, b, r); }},
      {"sbcs", 0xE0D10002u, [](uint32_t a, uint32_t b, uint32_t c, uint32_t r) { arm_set_nzcv_sbc(a, b, c, r); }},
      {"ands", 0xE0110002u, [](uint32_t, uint32_t, uint32_t, uint32_t r) { arm_set_nzc_logic(r, cpsr_c()); }},
  };
  for (const Kind& k : kinds) {
    for (uint32_t a : kValues) {
      for (uint32_t b : kValues) {
        for (uint32_t flags : kFlagStates) {
          SCOPED_TRACE(::testing::Message() << k.name << std::hex << " a=0x" << a << " b=0x" << b << " flags=0x" << flags);
          const Outcome ref = interpret(k.word, a, b, flags);
          g_cpu.cpsr = flags;
          // The interpreter's result is passed in, so this checks flag computation alone. For
          // adds, 0x7FFFFFFF + 1 gives 0x80000000, which must set N and V and clear Z and C.
          k.set(a, b, cpsr_c(), ref.r0);
          EXPECT_EQ(g_cpu.cpsr & kNzcv, ref.cpsr & kNzcv);
        }
      }
    }
  }
}

TEST(InterpreterAgreement, Conditions) {
  for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    // Bit 3 of the counter becomes N and bit 0 becomes V, so nzcv = 4 means Z alone, and cond 0
    // (EQ) must pass.
    const uint32_t flags = ARM_MODE_SYSTEM | (nzcv << 28);
    for (uint32_t cond = 0; cond < 15; ++cond) {  // NV is not a branch encoding
      const Outcome ref = interpret((cond << 28) | 0x0A000000u, 0, 0, flags);  // B<cond> +8
      g_cpu.cpsr = flags;
      EXPECT_EQ(arm_cond_passes(cond) != 0, ref.result == armv4t::StepResult::Branch)
          << "cond " << cond << " nzcv " << nzcv;
    }
  }
}

}  // namespace
