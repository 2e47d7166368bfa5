// Processor modes: register-bank moves, status transfers, exception entry and return.
#include "armv4t/interp_internal.h"
#include "armv4t/interpreter.h"

namespace armv4t {
namespace detail {
namespace {

constexpr int kHighRegs = 5;  // R8-R12, banked for FIQ only
constexpr int kFirstHighReg = 8;

// MSR field bits (c, x, s, f) to the bytes of the status word they select.
constexpr std::uint32_t kFieldControl = 0x000000FFu;
constexpr std::uint32_t kFieldExtension = 0x0000FF00u;
constexpr std::uint32_t kFieldStatus = 0x00FF0000u;
constexpr std::uint32_t kFieldFlags = 0xFF000000u;

std::uint32_t field_mask(std::uint8_t fields) {
  std::uint32_t mask = 0;
  if ((fields & 1u) != 0) mask |= kFieldControl;
  if ((fields & 2u) != 0) mask |= kFieldExtension;
  if ((fields & 4u) != 0) mask |= kFieldStatus;
  if ((fields & 8u) != 0) mask |= kFieldFlags;
  return mask;
}

void set_cpsr_word(CPUState& state, std::uint32_t word) {
  cpsr_unpack(state.cpsr, word);
  state.thumb_state = state.cpsr.t != 0;
}

}  // namespace

void save_banked(CPUState& state, std::uint32_t mode) {
  const int bank = bank_index(mode);
  state.r13_bank[bank] = state.R[kSp];
  state.r14_bank[bank] = state.R[kLr];
  std::uint32_t* high = mode == kModeFiq ? state.fiq_r8_r12 : state.usr_r8_r12;
  for (int i = 0; i < kHighRegs; ++i) high[i] = state.R[kFirstHighReg + i];
}

void load_banked(CPUState& state, std::uint32_t mode) {
  const int bank = bank_index(mode);
  state.R[kSp] = state.r13_bank[bank];
  state.R[kLr] = state.r14_bank[bank];
  const std::uint32_t* high = mode == kModeFiq ? state.fiq_r8_r12 : state.usr_r8_r12;
  for (int i = 0; i < kHighRegs; ++i) state.R[kFirstHighReg + i] = high[i];
}

void restore_cpsr_from_spsr(CPUState& state) {
  const std::uint32_t old_mode = state.cpsr.mode;
  if (is_user_or_system(old_mode)) return;
  const std::uint32_t spsr = state.spsr_bank[bank_index(old_mode)];
  // The banks move even when the restored mode is the current one: a store and reload of the
  // same slots, which leaves them as they were.
  save_banked(state, old_mode);
  set_cpsr_word(state, spsr);
  load_banked(state, state.cpsr.mode);
}

void exception_return(CPUState& state, std::uint32_t value) {
  restore_cpsr_from_spsr(state);
  state.R[kPc] = value;
}

std::uint32_t read_user_reg(const CPUState& state, unsigned reg) {
  const std::uint32_t mode = state.cpsr.mode;
  if (reg >= kFirstHighReg && reg < kFirstHighReg + kHighRegs && mode == kModeFiq) {
    return state.usr_r8_r12[reg - kFirstHighReg];
  }
  if ((reg == kSp || reg == kLr) && !is_user_or_system(mode)) {
    return reg == kSp ? state.r13_bank[kBankUser] : state.r14_bank[kBankUser];
  }
  return state.R[reg];
}

void write_user_reg(CPUState& state, unsigned reg, std::uint32_t value) {
  const std::uint32_t mode = state.cpsr.mode;
  if (reg >= kFirstHighReg && reg < kFirstHighReg + kHighRegs && mode == kModeFiq) {
    state.usr_r8_r12[reg - kFirstHighReg] = value;
  } else if ((reg == kSp || reg == kLr) && !is_user_or_system(mode)) {
    (reg == kSp ? state.r13_bank[kBankUser] : state.r14_bank[kBankUser]) = value;
  } else {
    state.R[reg] = value;
  }
}

Effect exec_mrs(CPUState& state, const Instr& instr) {
  const std::uint32_t value = instr.use_spsr ? state.spsr_bank[bank_index(state.cpsr.mode)]
                                             : cpsr_pack(state.cpsr);
  write_plain_dest(state, instr.rd, value);
  return {};
}

Effect exec_msr(CPUState& state, const Instr& instr) {
  const std::uint32_t value = instr.op2.is_reg ? state.R[instr.op2.rm] : instr.op2.imm;
  std::uint32_t mask = field_mask(instr.psr_fields);
  const std::uint32_t old_mode = state.cpsr.mode;

  if (instr.use_spsr) {
    // User and System mode have no SPSR (nor have the unnamed modes, which share their bank):
    // the write goes nowhere, exactly as the translated code's status call does.
    const int bank = bank_index(old_mode);
    if (bank != kBankUser) state.spsr_bank[bank] = (state.spsr_bank[bank] & ~mask) | (value & mask);
    return {};
  }

  // User mode may change the condition flags only.
  if (old_mode == kModeUser) mask &= kFieldFlags;
  const std::uint32_t updated = (cpsr_pack(state.cpsr) & ~mask) | (value & mask);
  const std::uint32_t new_mode = updated & kModeMask;
  // User <-> System share a bank: nothing moves between them.
  if (bank_index(new_mode) != bank_index(old_mode)) {
    save_banked(state, old_mode);
    set_cpsr_word(state, updated);
    load_banked(state, new_mode);
  } else {
    set_cpsr_word(state, updated);
  }
  return {};
}

}  // namespace detail

void Interpreter::enter_irq(CPUState& state, std::uint32_t return_address) {
  state.spsr_bank[kBankIrq] = cpsr_pack(state.cpsr);
  const int bank = bank_index(state.cpsr.mode);
  state.r13_bank[bank] = state.R[detail::kSp];
  state.r14_bank[bank] = state.R[detail::kLr];
  state.R[detail::kSp] = state.r13_bank[kBankIrq];
  // LR of an IRQ points one instruction past the return address: handlers return with
  // SUBS PC, LR, #4.
  state.R[detail::kLr] = return_address + 4;
  state.R[detail::kPc] = kVectorIrq;
  state.cpsr.i = 1;
  state.cpsr.t = 0;
  state.cpsr.mode = kModeIrq;
  state.thumb_state = false;
}

void Interpreter::enter_swi(CPUState& state, std::uint32_t return_address, bool) {
  state.spsr_bank[kBankSupervisor] = cpsr_pack(state.cpsr);
  const int bank = bank_index(state.cpsr.mode);
  state.r13_bank[bank] = state.R[detail::kSp];
  state.r14_bank[bank] = state.R[detail::kLr];
  state.R[detail::kSp] = state.r13_bank[kBankSupervisor];
  state.R[detail::kLr] = return_address;
  state.R[detail::kPc] = kVectorSwi;
  state.cpsr.i = 1;
  state.cpsr.t = 0;
  state.cpsr.mode = kModeSupervisor;
  state.thumb_state = false;
}

}  // namespace armv4t
