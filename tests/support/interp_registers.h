// Moves the runtime's register record into the reference interpreter's register file and back,
// for test harnesses that step guest code one interpreted instruction at a time.
#pragma once

#include "armv4t/cpu_state.h"
#include "runtime/core/runtime_arm.h"

namespace gbavantro::testing {

inline armv4t::CPUState to_interpreter(const ArmCpuState& c) {
  armv4t::CPUState s{};
  for (int i = 0; i < 16; ++i) s.R[i] = c.R[i];
  armv4t::cpsr_unpack(s.cpsr, c.cpsr);
  for (int i = 0; i < ARM_BANK_COUNT; ++i) {
    s.r13_bank[i] = c.r13_bank[i];
    s.r14_bank[i] = c.r14_bank[i];
    s.spsr_bank[i] = c.spsr_bank[i];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    s.usr_r8_r12[i] = c.usr_r8_r12[i];
    s.fiq_r8_r12[i] = c.fiq_r8_r12[i];
  }
  s.thumb_state = (c.cpsr & CPSR_T_BIT) != 0;
  return s;
}

inline void from_interpreter(const armv4t::CPUState& s, ArmCpuState& c) {
  for (int i = 0; i < 16; ++i) c.R[i] = s.R[i];
  c.cpsr = armv4t::cpsr_pack(s.cpsr);
  for (int i = 0; i < ARM_BANK_COUNT; ++i) {
    c.r13_bank[i] = s.r13_bank[i];
    c.r14_bank[i] = s.r14_bank[i];
    c.spsr_bank[i] = s.spsr_bank[i];
  }
  for (int i = 0; i < ARM_FIQ_BANKED_COUNT; ++i) {
    c.usr_r8_r12[i] = s.usr_r8_r12[i];
    c.fiq_r8_r12[i] = s.fiq_r8_r12[i];
  }
}

}  // namespace gbavantro::testing
