// Pieces of the interpreter's step shared by its source files: operand values, the register-bank
// moves of mode changes, and the per-class executors. Not part of the public surface.
#pragma once

#include <cstdint>

#include "armv4t/arm_ir.h"
#include "armv4t/bus.h"
#include "armv4t/cpu_state.h"

namespace armv4t::detail {

inline constexpr std::uint8_t kSp = 13;
inline constexpr std::uint8_t kLr = 14;
inline constexpr std::uint8_t kPc = 15;

// Pipeline offsets of R15 as an operand.
inline constexpr std::uint32_t kArmPcAhead = 8;
inline constexpr std::uint32_t kThumbPcAhead = 4;
// One more instruction ahead: a register-specified shift takes an extra internal cycle, during
// which the pipeline advances, and a stored R15 is read at that point too.
inline constexpr std::uint32_t kArmPcAheadLate = 12;
inline constexpr std::uint32_t kThumbPcAheadLate = 8;

inline constexpr std::uint32_t kArmAlignMask = ~3u;
inline constexpr std::uint32_t kThumbAlignMask = ~1u;

// Extra cycles an instruction pays when it writes R15 (the pipeline refill), on top of its base.
inline constexpr std::uint32_t kPcWriteCycles = 2;

// What an executor hands back to the step frame.
struct Effect {
  std::uint32_t extra_cycles = 0;
  bool pc_written = false;
  bool cpsr_restored = false;
};

struct Shifted {
  std::uint32_t value;
  bool carry;
};

inline std::uint32_t align_pc_for(const Instr& instr) {
  return instr.is_thumb ? kThumbAlignMask : kArmAlignMask;
}

// Destinations that cannot branch (multiplies, swaps, MRS, write-back): R15 there is
// unpredictable. Translated code stores the next instruction's address after every instruction,
// so such a write is lost; the interpreter drops it too and continues in sequence.
inline void write_plain_dest(CPUState& state, std::uint8_t reg, std::uint32_t value) {
  if (reg != kPc) state.R[reg] = value;
}

// Operand 2 with its shifter carry-out (value of Rm and Rs with their R15 offsets).
Shifted eval_op2(const CPUState& state, const Instr& instr);

// Mode changes.
void save_banked(CPUState& state, std::uint32_t mode);
void load_banked(CPUState& state, std::uint32_t mode);
void restore_cpsr_from_spsr(CPUState& state);
// Return from an exception to `value`: in User or System mode only R15 changes.
void exception_return(CPUState& state, std::uint32_t value);
// User-bank view of register `reg` (0-14) whatever the current mode.
std::uint32_t read_user_reg(const CPUState& state, unsigned reg);
void write_user_reg(CPUState& state, unsigned reg, std::uint32_t value);

Effect exec_data_processing(CPUState& state, const Instr& instr);
Effect exec_mrs(CPUState& state, const Instr& instr);
Effect exec_msr(CPUState& state, const Instr& instr);
Effect exec_single_transfer(CPUState& state, Bus& bus, const Instr& instr);
Effect exec_block_transfer(CPUState& state, Bus& bus, const Instr& instr);
Effect exec_swap(CPUState& state, Bus& bus, const Instr& instr);

}  // namespace armv4t::detail
