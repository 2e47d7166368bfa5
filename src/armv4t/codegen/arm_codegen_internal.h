// Pieces shared by the code generator's source files: the number and name formats of emitted
// text, and the bodies that emit_instr writes itself (swaps, branches, system instructions).
// Not part of the public surface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "armv4t/codegen/arm_codegen.h"
#include "armv4t/arm_ir.h"

namespace armv4t::codegen {

inline constexpr std::uint8_t kSp = 13;
inline constexpr std::uint8_t kLr = 14;
inline constexpr std::uint8_t kPc = 15;
inline constexpr int kRegisterCount = 16;

// Pipeline offsets of R15 as an operand. The late value is one instruction further: a
// register-specified shift spends an internal cycle before the operand is read, and a stored
// R15 is read at that point too.
inline constexpr std::uint32_t kArmPcAhead = 8;
inline constexpr std::uint32_t kThumbPcAhead = 4;
inline constexpr std::uint32_t kArmPcAheadLate = 12;
inline constexpr std::uint32_t kThumbPcAheadLate = 8;

inline constexpr std::uint32_t kRegisterBytes = 4;
inline constexpr std::uint32_t kThumbBit = 1;

// The test of emitted exception returns: any mode but User (0x10) and System (0x1F) has an SPSR.
inline constexpr const char* kPrivilegedTest =
    "((g_cpu.cpsr & 0x1Fu) != 0x10u && (g_cpu.cpsr & 0x1Fu) != 0x1Fu)";

// "0x%08Xu": addresses and 32-bit constants.
inline std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08Xu", value);
  return text;
}

// Decimal without suffix: register numbers, shift amounts, byte counts.
inline std::string dec(std::uint32_t value) { return std::to_string(value); }

// Lower-case hexadecimal without leading zeros, as in the stop messages' addresses.
inline std::string short_hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// A local of this instruction: the stem followed by "_%08X" of its address.
inline std::string var(const char* stem, std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "_%08X", address);
  return std::string(stem) + text;
}

inline std::string reg(std::uint32_t n) { return "g_cpu.R[" + dec(n) + "]"; }

inline std::uint32_t next_address(const Instr& instr) { return instr.address + instr_size(instr); }

// Address that a word loaded into R15 is reduced to: ARM code is word aligned, so an ARM load
// drops both low bits; a Thumb POP {PC} drops bit 0 and never changes the instruction set.
inline const char* loaded_pc_mask(const Instr& instr) { return instr.is_thumb ? " & ~1u" : " & ~3u"; }

// The value an STM or STR stores for R15.
inline std::uint32_t stored_pc_value(const Instr& instr) {
  if (!instr.is_thumb) return instr.address + kArmPcAheadLate;
  return ((instr.address + kThumbPcAhead) & ~2u) + kThumbPcAhead;
}

void emit_swap(std::ostream& out, const Instr& instr, const std::string& indent);
// b, bl, bx, bl.hi, bl.lo.
void emit_branch(std::ostream& out, const Instr& instr, const CodegenCtx& ctx, const std::string& indent);
// swi, mrs, msr.
void emit_system(std::ostream& out, const Instr& instr, const std::string& indent);

}  // namespace armv4t::codegen
