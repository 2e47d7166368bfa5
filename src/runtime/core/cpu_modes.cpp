// Processor modes of the guest CPU: banked registers, user-bank access for LDM/STM with the
// S bit, MRS/MSR, and the return from an exception.
#include <array>
#include <cstring>
#include <stdexcept>

#include "runtime/core/cpu_banks.h"
#include "runtime/core/exception_nest.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/core/runtime_context.h"

ArmCpuState g_cpu{};

namespace gbavantro {
namespace {

constexpr std::uint32_t kFirstBankedReg = 8;  // R8-R12 have FIQ copies
constexpr std::uint32_t kSpReg = 13;
constexpr std::uint32_t kLrReg = 14;
constexpr std::uint32_t kRegIndexMask = 0xF;

// Bank index by mode value; every mode value without a bank of its own uses bank 0.
constexpr std::array<std::uint8_t, 32> kBankByMode = [] {
  std::array<std::uint8_t, 32> t{};
  t[ARM_MODE_FIQ] = ARM_BANK_FIQ;
  t[ARM_MODE_IRQ] = ARM_BANK_IRQ;
  t[ARM_MODE_SUPERVISOR] = ARM_BANK_SUPERVISOR;
  t[ARM_MODE_ABORT] = ARM_BANK_ABORT;
  t[ARM_MODE_UNDEFINED] = ARM_BANK_UNDEFINED;
  return t;
}();

// MSR field bits (control, extension, status, flags) to the bytes they cover.
std::uint32_t msr_byte_mask(std::uint32_t field_mask) {
  std::uint32_t mask = 0;
  if (field_mask & 1u) mask |= 0x000000FFu;
  if (field_mask & 2u) mask |= 0x0000FF00u;
  if (field_mask & 4u) mask |= 0x00FF0000u;
  if (field_mask & 8u) mask |= 0xFF000000u;
  return mask;
}

constexpr std::uint32_t kMsrFlagsField = 8u;
constexpr std::uint32_t kFlagByteMask = 0xFF000000u;

// Leaving IRQ mode under a resumable context: the handler ran as its own slice, so the
// interrupted code's registers and call-return state come back from its continuation.
void finish_resumable_irq_return(std::uint32_t pc) {
  RuntimeArmContext& ctx = *g_resumable_context;
  if (ctx.irq_continuations.empty()) throw std::logic_error("IRQ return without continuation");
  const IrqContinuation c = ctx.irq_continuations.back();
  ctx.irq_continuations.pop_back();
  for (int i = 0; i < 4; ++i) g_cpu.R[i] = c.r0_r3[i];
  g_cpu.R[12] = c.r12;
  g_call_return_depth = c.call_return_depth;
  g_call_return_floor = c.call_return_floor;
  g_irq_iret_depth = c.irq_iret_depth;
  --g_irq_nest_depth;
  if (!g_return_yield) throw RuntimeDispatchYield{};
  g_dispatch_suspended = true;
  g_suspended_pc = pc;
}

}  // namespace

std::uint32_t arm_bank_index(std::uint32_t mode) { return kBankByMode[mode & CPSR_MODE_MASK]; }

void arm_store_banked(std::uint32_t mode) {
  const std::uint32_t bank = arm_bank_index(mode);
  g_cpu.r13_bank[bank] = g_cpu.R[kSpReg];
  g_cpu.r14_bank[bank] = g_cpu.R[kLrReg];
  std::uint32_t* area = (mode & CPSR_MODE_MASK) == ARM_MODE_FIQ ? g_cpu.fiq_r8_r12 : g_cpu.usr_r8_r12;
  std::memcpy(area, &g_cpu.R[kFirstBankedReg], sizeof g_cpu.usr_r8_r12);
}

void arm_load_banked(std::uint32_t mode) {
  const std::uint32_t bank = arm_bank_index(mode);
  g_cpu.R[kSpReg] = g_cpu.r13_bank[bank];
  g_cpu.R[kLrReg] = g_cpu.r14_bank[bank];
  const std::uint32_t* area =
      (mode & CPSR_MODE_MASK) == ARM_MODE_FIQ ? g_cpu.fiq_r8_r12 : g_cpu.usr_r8_r12;
  std::memcpy(&g_cpu.R[kFirstBankedReg], area, sizeof g_cpu.usr_r8_r12);
}

void arm_swap_banks(std::uint32_t old_mode, std::uint32_t new_mode) {
  arm_store_banked(old_mode);
  arm_load_banked(new_mode);
}

}  // namespace gbavantro

using namespace gbavantro;

extern "C" {

uint32_t runtime_read_user_reg(uint32_t reg) {
  const std::uint32_t n = reg & kRegIndexMask;
  const std::uint32_t mode = cpsr_mode(g_cpu.cpsr);
  if (n >= kFirstBankedReg && n < kSpReg) {
    return mode == ARM_MODE_FIQ ? g_cpu.usr_r8_r12[n - kFirstBankedReg] : g_cpu.R[n];
  }
  if (n == kSpReg || n == kLrReg) {
    if (is_user_or_system(mode)) return g_cpu.R[n];
    return n == kSpReg ? g_cpu.r13_bank[ARM_BANK_USER] : g_cpu.r14_bank[ARM_BANK_USER];
  }
  return g_cpu.R[n];
}

void runtime_write_user_reg(uint32_t reg, uint32_t value) {
  const std::uint32_t n = reg & kRegIndexMask;
  const std::uint32_t mode = cpsr_mode(g_cpu.cpsr);
  if (n >= kFirstBankedReg && n < kSpReg && mode == ARM_MODE_FIQ) {
    g_cpu.usr_r8_r12[n - kFirstBankedReg] = value;
  } else if ((n == kSpReg || n == kLrReg) && !is_user_or_system(mode)) {
    (n == kSpReg ? g_cpu.r13_bank : g_cpu.r14_bank)[ARM_BANK_USER] = value;
  } else {
    g_cpu.R[n] = value;
  }
}

uint32_t runtime_mrs_cpsr(void) { return g_cpu.cpsr; }

uint32_t runtime_mrs_spsr(void) { return g_cpu.spsr_bank[arm_bank_index(cpsr_mode(g_cpu.cpsr))]; }

void runtime_msr_cpsr(uint32_t value, uint32_t field_mask) {
  const std::uint32_t old_cpsr = g_cpu.cpsr;
  const std::uint32_t old_mode = cpsr_mode(old_cpsr);
  if (old_mode == ARM_MODE_USER) {
    // User mode may change only the condition flags, whatever fields the instruction names.
    if (field_mask & kMsrFlagsField) g_cpu.cpsr = (old_cpsr & ~kFlagByteMask) | (value & kFlagByteMask);
    return;
  }
  const std::uint32_t mask = msr_byte_mask(field_mask);
  g_cpu.cpsr = (old_cpsr & ~mask) | (value & mask);
  const std::uint32_t new_mode = cpsr_mode(g_cpu.cpsr);
  if (arm_bank_index(new_mode) != arm_bank_index(old_mode)) arm_swap_banks(old_mode, new_mode);
}

void runtime_msr_spsr(uint32_t value, uint32_t field_mask) {
  const std::uint32_t bank = arm_bank_index(cpsr_mode(g_cpu.cpsr));
  if (bank == ARM_BANK_USER) return;
  const std::uint32_t mask = msr_byte_mask(field_mask);
  g_cpu.spsr_bank[bank] = (g_cpu.spsr_bank[bank] & ~mask) | (value & mask);
}

void runtime_restore_cpsr_from_spsr(void) {
  const std::uint32_t old_mode = cpsr_mode(g_cpu.cpsr);
  if (is_user_or_system(old_mode)) return;
  const std::uint32_t spsr = g_cpu.spsr_bank[arm_bank_index(old_mode)];
  arm_store_banked(old_mode);
  g_cpu.cpsr = spsr;
  arm_load_banked(cpsr_mode(spsr));
}

void runtime_exception_return(uint32_t pc) {
  const std::uint32_t old_mode = cpsr_mode(g_cpu.cpsr);
  runtime_restore_cpsr_from_spsr();
  g_cpu.R[15] = pc;
  exception_nest_leave(old_mode);
  if (old_mode != ARM_MODE_IRQ) return;
  // Tells the interrupt-entry loop that the innermost handler has returned; the translated
  // caller still leaves through its normal exit.
  g_irq_iret_depth = g_irq_nest_depth;
  if (g_resumable_context != nullptr) finish_resumable_irq_return(pc);
}

void runtime_note_interpreted_exception_return(uint32_t old_mode) {
  if (old_mode == ARM_MODE_IRQ) g_irq_iret_depth = g_irq_nest_depth;
  exception_nest_leave(old_mode);
}

uint32_t runtime_current_pc(void) { return g_cpu.R[15]; }

}  // extern "C"
