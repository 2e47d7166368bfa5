#include "armv4t/arm_ir.h"

#include <array>

namespace armv4t {
namespace {

struct OpInfo {
  const char* name;
  std::uint8_t base_cycles;
};

// Indexed by IrOp value.
constexpr std::array<OpInfo, kIrOpLast + 1> kOps = {{
    // value  name      base
    /*  0 */ {"UND", 1},
    /*  1 */ {"and", 1},  {"eor", 1}, {"sub", 1}, {"rsb", 1},
    /*  5 */ {"add", 1},  {"adc", 1}, {"sbc", 1}, {"rsc", 1},
    /*  9 */ {"tst", 1},  {"teq", 1}, {"cmp", 1}, {"cmn", 1},
    /* 13 */ {"orr", 1},  {"mov", 1}, {"bic", 1}, {"mvn", 1},
    /* 17 */ {"b", 3},    {"bl", 3},  {"bx", 3},  {"blx", 3},
    /* 21 */ {"bl.hi", 1}, {"bl.lo", 3},
    /* 23 */ {"ldr", 2},  {"str", 1}, {"ldrb", 2}, {"strb", 1},
    /* 27 */ {"ldrh", 2}, {"strh", 1}, {"ldrsb", 2}, {"ldrsh", 2},
    /* 31 */ {"ldm", 2},  {"stm", 1},
    /* 33 */ {"swp", 3},  {"swpb", 3},
    /* 35 */ {"mul", 1},  {"mla", 1}, {"umull", 1}, {"umlal", 1}, {"smull", 1}, {"smlal", 1},
    /* 41 */ {"swi", 3},  {"mrs", 1}, {"msr", 1},
}};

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
  return index < kOps.size() ? kOps[index].name : "?";
}

const char* cond_text(Cond cond) {
  const auto index = static_cast<std::uint8_t>(cond);
  return index < kCondSuffix.size() ? kCondSuffix[index] : "??";
}

std::uint32_t instr_cycle_base(IrOp op) {
  const auto index = static_cast<std::uint16_t>(op);
  return index < kOps.size() ? kOps[index].base_cycles : 1;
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
