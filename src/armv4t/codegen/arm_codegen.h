// The instruction code generator: turns one decoded guest instruction into the C source text
// that executes it against the runtime contract (src/runtime/core/runtime_arm.h). The function
// emitter calls it once per instruction and joins the texts into one host function; the same
// text is compiled into the translated family and, at run time, into overlays by tcc or g++,
// so it uses only fixed-width integer types, the contract's functions and globals, labels and
// gotos, and compiles as C and as C++.
//
// Every local the text declares is a stem plus the instruction's address ("_cyc_08000004"), so
// the locals of different instructions in one host function never clash. Constants are printed
// as "0x%08Xu", register numbers in decimal inside "g_cpu.R[...]".
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "armv4t/arm_ir.h"

namespace armv4t {

// Per-function context, filled by the function emitter and only read here. The caller owns
// every container it points to; each pointer may be null.
struct CodegenCtx {
  // Host function names of translated functions, keyed by (guest address << 1) | thumb.
  const std::unordered_map<std::uint64_t, std::string>* names = nullptr;
  std::uint32_t func_start = 0;  // the function's first instruction
  std::uint32_t func_end = 0;    // just past its last instruction
  std::uint8_t thumb = 0;        // 1 for a Thumb function
  std::uint8_t bx_is_return = 0; // set per instruction: a BX here returns to the caller
  // Addresses of backward in-function branches whose loop has no side effect.
  const std::unordered_set<std::uint32_t>* idle_backedges = nullptr;
  // Addresses whose ALU immediate is fetched from the runtime at run time.
  const std::unordered_set<std::uint32_t>* thumb_alu_imm_sites = nullptr;
  // BL instruction address -> branch target: the call becomes a plain branch there.
  const std::unordered_map<std::uint32_t, std::uint32_t>* link_targets = nullptr;
};

struct CodegenBlock {
  std::string code;
  bool unsupported = false;  // some instruction took the unsupported path
  std::uint64_t instr_count = 0;
};

class ArmCodegen {
 public:
  // The complete text of one instruction: frame, condition wrap, cycle count and body.
  // `unsupported` (may be null) is cleared on entry and set when the op has no lowering.
  static std::string emit_instr(const Instr& instr, const CodegenCtx& ctx, bool* unsupported);
  // The texts of all instructions in order, with nothing between them.
  static CodegenBlock emit_block(const std::vector<Instr>& instrs, const CodegenCtx& ctx);

  // "_cyc_%08X" of the address.
  static std::string cyc_var_for(std::uint32_t address);
  // Read expression of register n: "g_cpu.R[n]", or for R15 the pipeline value (address + 8 in
  // ARM, + 4 in Thumb) as a constant: during a body g_cpu.R[15] holds the address itself.
  static std::string read_reg_expr(std::uint8_t reg, const Instr& instr);

  // Body emitters; `indent` is the indent of the body lines. Those returning bool write nothing
  // and return false for an op outside their class.
  static bool emit_data_processing(std::ostream& out, const Instr& instr, const CodegenCtx& ctx,
                                   const std::string& indent);
  static bool emit_memory(std::ostream& out, const Instr& instr, const std::string& indent);
  static bool emit_multiply(std::ostream& out, const Instr& instr, const std::string& indent);
  static void emit_block_transfer(std::ostream& out, const Instr& instr, const std::string& indent);
  // One branch to a target known at generation time: an in-function loop jump, a direct call or
  // tail call of a named translated function, or a dispatch.
  static std::string emit_direct_branch(std::uint32_t target, std::uint32_t address, bool is_call,
                                        std::uint32_t return_address, bool thumb,
                                        const CodegenCtx& ctx, const std::string& indent);

  // The target mapped to a BL at `address` in `link_targets`, if any.
  static std::optional<std::uint32_t> link_branch_target(const CodegenCtx& ctx,
                                                          std::uint32_t address);
};

}  // namespace armv4t
