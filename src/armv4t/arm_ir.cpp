#include "armv4t/arm_ir.h"

#include <array>

namespace armv4t {
namespace {

// Names indexed by IrOp value (base cycles: kInstrCycleBase in the header).
constexpr std::array<const char*, kIrOpLast + 1> kOpNames = {
    /*  0 */ "UND",
    /*  1 */ "and", "eor", "sub", "rsb", "add", "adc", "sbc", "rsc",
    /*  9 */ "tst", "teq", "cmp", "cmn", "orr", "mov", "bic", "mvn",
    /* 17 */ "b", "bl", "bx", "blx", "bl.hi", "bl.lo",
    /* 23 */ "ldr", "str", "ldrb", "strb", "ldrh", "strh", "ldrsb", "ldrsh",
    /* 31 */ "ldm", "stm", "swp", "swpb",
    /* 35 */ "mul", "mla", "umull", "umlal", "smull", "smlal",
    /* 41 */ "swi", "mrs", "msr",
};

constexpr std::array<const char*, 16> kCondSuffix = {
    "eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
    "hi", "ls", "ge", "lt", "gt", "le", "",   "nv",
};

// The multiplier array retires 8 bits of the multiplier operand per cycle and stops early once
// the remaining bits are all zero (or, signed, all one).
constexpr std::uint32_t kMulTopBits8 = 0xFFFFFF00u;
constexpr std::uint32_t kMulTopBits16 = 0xFFFF0000u;
constexpr std::uint32_t kMulTopBits24 = 0xFF000000u;

bool top_bits_uniform(std::uint32_t value, std::uint32_t mask, bool is_signed) {
  const std::uint32_t top = value & mask;
  return top == 0 || (is_signed && top == mask);
}

}  // namespace

const char* ir_op_name(IrOp op) {
  const auto index = static_cast<std::uint16_t>(op);
  return index < kOpNames.size() ? kOpNames[index] : "?";
}

const char* cond_text(Cond cond) {
  const auto index = static_cast<std::uint8_t>(cond);
  return index < kCondSuffix.size() ? kCondSuffix[index] : "??";
}

std::uint32_t mul_wait_cycles(std::uint32_t value, bool is_signed, std::uint32_t base) {
  std::uint32_t m = 4;
  if (top_bits_uniform(value, kMulTopBits8, is_signed)) {
    m = 1;
  } else if (top_bits_uniform(value, kMulTopBits16, is_signed)) {
    m = 2;
  } else if (top_bits_uniform(value, kMulTopBits24, is_signed)) {
    m = 3;
  }
  return base + m;
}

}  // namespace armv4t
