// The register-bank model behind every mode change: which bank a mode uses and how the banked
// registers move between `g_cpu.R` and the bank slots. Exception entries and the status-register
// operations all move registers through these helpers so the banks stay consistent.
#pragma once

#include <cstdint>

#include "runtime/core/runtime_arm.h"

namespace gbavantro {

// Bank index of a mode value (low five CPSR bits); unnamed values use bank 0.
std::uint32_t arm_bank_index(std::uint32_t mode);

inline std::uint32_t cpsr_mode(std::uint32_t cpsr) { return cpsr & CPSR_MODE_MASK; }
inline bool is_user_or_system(std::uint32_t mode) {
  return mode == ARM_MODE_USER || mode == ARM_MODE_SYSTEM;
}

// Steps 1-2 of a swap: park R13, R14 (in the bank of `mode`) and R8-R12 (FIQ or user area).
void arm_store_banked(std::uint32_t mode);
// Steps 3-4: bring in R13, R14 of `mode`'s bank and the R8-R12 that mode sees.
void arm_load_banked(std::uint32_t mode);
// Both halves, unconditionally; with equal banks it moves nothing.
void arm_swap_banks(std::uint32_t old_mode, std::uint32_t new_mode);

}  // namespace gbavantro
