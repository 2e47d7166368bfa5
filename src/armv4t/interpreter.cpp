// The step frame: condition, dispatch by operation, cycle count and the R15 advance. Branches and
// multiplies live here; the other classes have files of their own.
#include "armv4t/interpreter.h"

#include <array>

#include "armv4t/interp_internal.h"

namespace armv4t {
namespace {

using detail::Effect;
using detail::kLr;
using detail::kPc;

constexpr std::uint32_t kSkippedCycles = 1;
constexpr std::uint32_t kThumbReturnBit = 1;  // BL in Thumb leaves LR with bit 0 set

// Base cycles passed to the multiplier's early-termination count.
constexpr std::uint32_t kMulExtraBase = 0;
constexpr std::uint32_t kAccumulateExtraBase = 1;  // mla and the long multiplies
constexpr std::uint32_t kLongAccumulateExtraBase = 2;

// The executors of this file stay out of line: inlined, their registers would be saved and
// restored by every step, whatever it runs.
[[gnu::noinline]] Effect exec_branch(CPUState& state, const Instr& instr) {
  Effect effect;
  switch (instr.op) {
    case IrOp::B:
      state.R[kPc] = instr.target;
      effect.pc_written = true;
      break;
    case IrOp::BL:
      state.R[kLr] = instr.address + instr_size(instr);
      state.R[kPc] = instr.target;
      effect.pc_written = true;
      break;
    case IrOp::BX: {
      const std::uint32_t value = Interpreter::read_reg(state, instr.rm, instr);
      state.cpsr.t = value & 1u;
      state.thumb_state = (value & 1u) != 0;
      state.R[kPc] = value & detail::kThumbAlignMask;
      effect.pc_written = true;
      break;
    }
    case IrOp::BL_HI:
      state.R[kLr] = instr.target;
      break;
    default: {  // BL_LO
      const std::uint32_t destination = (state.R[kLr] + instr.swi_imm) & detail::kThumbAlignMask;
      state.R[kLr] = (instr.address + kThumbInstrSize) | kThumbReturnBit;
      state.R[kPc] = destination;
      effect.pc_written = true;
      break;
    }
  }
  return effect;
}

[[gnu::noinline]] Effect exec_multiply(CPUState& state, const Instr& instr) {
  Effect effect;
  const std::uint32_t rm = state.R[instr.rm];
  const std::uint32_t rs = state.R[instr.rs];
  if (instr.op == IrOp::MUL || instr.op == IrOp::MLA) {
    const bool mla = instr.op == IrOp::MLA;
    // Thumb MUL keeps its destination in the multiplicand position; the multiplier the array
    // terminates early on is that register.
    const std::uint32_t multiplier = instr.is_thumb && !mla ? rm : rs;
    effect.extra_cycles =
        mul_wait_cycles(multiplier, true, mla ? kAccumulateExtraBase : kMulExtraBase);
    const std::uint32_t result = rm * rs + (mla ? state.R[instr.rn] : 0u);
    detail::write_plain_dest(state, instr.rd, result);
    if (instr.set_flags) {
      state.cpsr.n = result >> 31;
      state.cpsr.z = result == 0;
    }
    return effect;
  }

  const bool is_signed = instr.op == IrOp::SMULL || instr.op == IrOp::SMLAL;
  const bool accumulate = instr.op == IrOp::UMLAL || instr.op == IrOp::SMLAL;
  effect.extra_cycles = mul_wait_cycles(
      rs, is_signed, accumulate ? kLongAccumulateExtraBase : kAccumulateExtraBase);
  std::uint64_t product = 0;
  if (is_signed) {
    product = static_cast<std::uint64_t>(std::int64_t{static_cast<std::int32_t>(rm)} *
                                         std::int64_t{static_cast<std::int32_t>(rs)});
  } else {
    product = std::uint64_t{rm} * rs;
  }
  if (accumulate) product += std::uint64_t{state.R[instr.rd]} << 32 | state.R[instr.rn];
  // RdLo first, RdHi second: with both the same register the high word stays.
  detail::write_plain_dest(state, instr.rn, static_cast<std::uint32_t>(product));
  detail::write_plain_dest(state, instr.rd, static_cast<std::uint32_t>(product >> 32));
  if (instr.set_flags) {
    state.cpsr.n = product >> 63;
    state.cpsr.z = product == 0;
  }
  return effect;
}

bool is_branch_op(IrOp op) {
  const auto value = static_cast<std::uint16_t>(op);
  return value >= static_cast<std::uint16_t>(IrOp::B) && value <= static_cast<std::uint16_t>(IrOp::BL_LO);
}

void report(std::uint32_t* cycles, std::uint32_t value) {
  if (cycles != nullptr) *cycles = value;
}

}  // namespace

namespace {

// Whether `cond` passes for the flags n z c v; the table below is built from it.
constexpr bool cond_holds(Cond cond, bool n, bool z, bool c, bool v) {
  switch (cond) {
    case Cond::EQ: return z;
    case Cond::NE: return !z;
    case Cond::CS: return c;
    case Cond::CC: return !c;
    case Cond::MI: return n;
    case Cond::PL: return !n;
    case Cond::VS: return v;
    case Cond::VC: return !v;
    case Cond::HI: return c && !z;
    case Cond::LS: return !c || z;
    case Cond::GE: return n == v;
    case Cond::LT: return n != v;
    case Cond::GT: return !z && n == v;
    case Cond::LE: return z || n != v;
    case Cond::AL: return true;
    case Cond::NV: return false;
  }
  return false;
}

constexpr int kConditionCount = 16;
constexpr int kFlagCombinations = 16;

// Per condition, bit f set when the condition passes for the flag nibble f of the record's raw
// bits (n in bit 0 up to v in bit 3): one lookup per instruction instead of a branch on the
// condition.
constexpr std::array<std::uint16_t, kConditionCount> make_cond_table() {
  std::array<std::uint16_t, kConditionCount> table{};
  for (int cond = 0; cond < kConditionCount; ++cond) {
    for (int flags = 0; flags < kFlagCombinations; ++flags) {
      if (cond_holds(static_cast<Cond>(cond), flags & 1, flags & 2, flags & 4, flags & 8)) {
        table[cond] = static_cast<std::uint16_t>(table[cond] | 1u << flags);
      }
    }
  }
  return table;
}
constexpr std::array<std::uint16_t, kConditionCount> kCondTable = make_cond_table();
constexpr std::uint16_t kNzcvBits = 0xF;

// Inline in the step, which checks a condition per instruction.
inline bool passes(Cond cond, const CPSR& cpsr) {
  const unsigned flags = cpsr_bits::raw(cpsr) & kNzcvBits;
  return (kCondTable[static_cast<std::uint8_t>(cond) & 0xF] >> flags) & 1u;
}

}  // namespace

bool Interpreter::cond_passes(Cond cond, const CPSR& cpsr) { return passes(cond, cpsr); }

std::uint32_t Interpreter::read_reg(const CPUState& state, std::uint8_t reg, const Instr& instr) {
  if (reg != kPc) return state.R[reg & 0xF];
  return instr.address + (instr.is_thumb ? detail::kThumbPcAhead : detail::kArmPcAhead);
}

std::uint32_t stm_pc_store_value(const CPUState&, const Instr& instr) {
  if (!instr.is_thumb) return instr.address + detail::kArmPcAheadLate;
  return ((instr.address + detail::kThumbPcAhead) & ~2u) + detail::kThumbPcAhead;
}

StepResult Interpreter::step(CPUState& state, Bus& bus, const Instr& instr, std::uint32_t* cycles) {
  if (!passes(instr.cond, state.cpsr)) {
    state.R[kPc] += instr_size(instr);
    report(cycles, kSkippedCycles);
    return StepResult::Next;
  }
  if (instr.undefined) {
    report(cycles, kSkippedCycles);
    return StepResult::Undefined;
  }

  Effect effect;
  switch (instr.op) {
    case IrOp::AND: case IrOp::EOR: case IrOp::SUB: case IrOp::RSB:
    case IrOp::ADD: case IrOp::ADC: case IrOp::SBC: case IrOp::RSC:
    case IrOp::TST: case IrOp::TEQ: case IrOp::CMP: case IrOp::CMN:
    case IrOp::ORR: case IrOp::MOV: case IrOp::BIC: case IrOp::MVN:
      effect = detail::exec_data_processing(state, instr);
      break;
    case IrOp::B: case IrOp::BL: case IrOp::BX: case IrOp::BL_HI: case IrOp::BL_LO:
      effect = exec_branch(state, instr);
      break;
    case IrOp::LDR: case IrOp::STR: case IrOp::LDRB: case IrOp::STRB:
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSB: case IrOp::LDRSH:
      effect = detail::exec_single_transfer(state, bus, instr);
      break;
    case IrOp::LDM: case IrOp::STM:
      effect = detail::exec_block_transfer(state, bus, instr);
      break;
    case IrOp::SWP: case IrOp::SWPB:
      effect = detail::exec_swap(state, bus, instr);
      break;
    case IrOp::MUL: case IrOp::MLA: case IrOp::UMULL:
    case IrOp::UMLAL: case IrOp::SMULL: case IrOp::SMLAL:
      effect = exec_multiply(state, instr);
      break;
    case IrOp::SWI:
      report(cycles, instr_cycle_base(IrOp::SWI));
      return StepResult::Swi;
    case IrOp::MRS:
      effect = detail::exec_mrs(state, instr);
      break;
    case IrOp::MSR:
      effect = detail::exec_msr(state, instr);
      break;
    default:  // UND without the undefined flag, BLX, values above MSR
      report(cycles, kSkippedCycles);
      return StepResult::NotImplemented;
  }

  std::uint32_t total = instr_cycle_base(instr.op) + effect.extra_cycles;
  if (instr.op2.is_reg && instr.op2.shift_by_reg) ++total;
  if (effect.pc_written && !is_branch_op(instr.op)) total += detail::kPcWriteCycles;
  report(cycles, total);

  if (effect.cpsr_restored) return StepResult::ExceptionReturn;
  if (effect.pc_written) return StepResult::Branch;
  state.R[kPc] += instr_size(instr);
  return StepResult::Next;
}

}  // namespace armv4t
