// The reference interpreter: executes one decoded instruction on a register file of its own,
// through the abstract bus. It is the semantic yardstick of the instruction set as this system
// implements it (PC operand values, flag rules, alignment rotations, banked registers, cycle
// counts); the code generator and the interpreter bridge are held to it. It keeps no state
// between calls and never allocates.
#pragma once

#include <cstdint>

#include "armv4t/arm_ir.h"
#include "armv4t/bus.h"
#include "armv4t/cpu_state.h"

namespace armv4t {

enum class StepResult : std::uint8_t {
  Next = 0,             // executed or skipped by its condition; R15 advanced by the size
  Branch = 1,           // wrote R15
  ExceptionReturn = 2,  // restored CPSR from SPSR; R15 is the new pc
  Swi = 3,              // software interrupt, not performed: the caller performs it
  Undefined = 4,        // undefined instruction, nothing done
  NotImplemented = 5,   // an op without semantics (UND without the flag, BLX, above MSR)
};

class Interpreter {
 public:
  // Executes `instr` (whose address R[15] holds) and reports its cycles when `cycles` is set.
  static StepResult step(CPUState& state, Bus& bus, const Instr& instr, std::uint32_t* cycles);

  static bool cond_passes(Cond cond, const CPSR& cpsr);

  // R[reg], except that R15 reads as the instruction's address + 8 (ARM) or + 4 (Thumb).
  static std::uint32_t read_reg(const CPUState& state, std::uint8_t reg, const Instr& instr);

  // IRQ exception; `return_address` is the next instruction to run, LR becomes it + 4.
  static void enter_irq(CPUState& state, std::uint32_t return_address);
  // SWI exception; LR becomes `return_address`. The flag is accepted and has no effect.
  static void enter_swi(CPUState& state, std::uint32_t return_address, bool from_thumb);
};

// The value an STM stores for R15.
std::uint32_t stm_pc_store_value(const CPUState& state, const Instr& instr);

}  // namespace armv4t
