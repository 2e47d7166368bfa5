// The one decoded form of a guest instruction. The ARM and Thumb decoders fill it; the
// interpreter, the instruction text, the function finder and the code generator read it. A
// Thumb instruction is decoded into the ARM operation it stands for, so consumers tell the two
// sets apart only by `is_thumb`. Decoders value-initialise the record and set only the fields
// an operation uses: an unused field is zero, and consumers rely on that.
#pragma once

#include <cstdint>
#include <type_traits>

namespace armv4t {

// Condition field of an ARM word (bits 28-31); Thumb records carry AL except the conditional
// branch.
enum class Cond : std::uint8_t {
  EQ = 0, NE = 1, CS = 2, CC = 3, MI = 4, PL = 5, VS = 6, VC = 7,
  HI = 8, LS = 9, GE = 10, LT = 11, GT = 12, LE = 13, AL = 14, NV = 15,
};

// Operation numbers. The data-processing values are the ARM opcode plus one, in ARM order.
// Values above MSR are never produced by the decoders but may reach consumers from a damaged
// record; they name as "?" and cost one cycle.
enum class IrOp : std::uint16_t {
  UND = 0,
  AND = 1, EOR = 2, SUB = 3, RSB = 4, ADD = 5, ADC = 6, SBC = 7, RSC = 8,
  TST = 9, TEQ = 10, CMP = 11, CMN = 12, ORR = 13, MOV = 14, BIC = 15, MVN = 16,
  B = 17, BL = 18, BX = 19,
  BLX = 20,    // never produced: ARMv4T has no BLX
  BL_HI = 21,  // first half of the Thumb BL pair: LR = pc + 4 + (offset << 12)
  BL_LO = 22,  // second half: pc = LR + offset, LR = return address | 1
  LDR = 23, STR = 24, LDRB = 25, STRB = 26, LDRH = 27, STRH = 28, LDRSB = 29, LDRSH = 30,
  LDM = 31, STM = 32,
  SWP = 33, SWPB = 34,
  MUL = 35, MLA = 36, UMULL = 37, UMLAL = 38, SMULL = 39, SMLAL = 40,
  SWI = 41, MRS = 42, MSR = 43,
};

inline constexpr std::uint16_t kIrOpLast = static_cast<std::uint16_t>(IrOp::MSR);

enum class ShiftType : std::uint8_t { LSL = 0, LSR = 1, ASR = 2, ROR = 3, RRX = 4 };

// `imm_carry` of an immediate operand whose rotation was zero: the C flag is left as it is.
inline constexpr std::int32_t kImmCarryUnchanged = 2;

// Operand 2 of data processing, and the source operand of MSR.
struct Op2 {
  bool is_reg;             // 0: immediate, 1: register
  std::uint32_t imm;       // immediate after its rotation
  std::int32_t imm_carry;  // 0 or 1: carry out of the rotation; kImmCarryUnchanged: none
  std::uint8_t rm;
  ShiftType shift_type;
  bool shift_by_reg;
  std::uint8_t shift_amount;  // 0-31 as encoded, or the number of Rs when shift_by_reg
};

// Addressing of a single load or store.
struct MemOperand {
  std::uint8_t base;
  bool pre_index;   // P
  bool add;         // U
  bool writeback;   // W, or post-indexed (ARM only; Thumb never writes back)
  bool byte;        // ARM B bit; Thumb register-offset byte forms
  bool reg_offset;
  std::uint32_t offset_imm;
  std::uint8_t offset_rm;
  ShiftType offset_shift_type;
  bool offset_shift_by_reg;  // always 0: the addressing forms have no register shift
  std::uint8_t offset_shift_amount;
};

// Addressing and register list of LDM and STM (and Thumb PUSH, POP, LDMIA, STMIA).
struct BlockTransfer {
  std::uint8_t base;
  bool pre_index;  // P
  bool add;        // U
  bool user_bank;  // S: user-bank transfer, or CPSR restore when R15 is loaded
  bool writeback;  // W
  bool load;       // L
  std::uint16_t reg_list;
};

struct Instr {
  std::uint32_t address;
  bool is_thumb;
  std::uint32_t raw;  // the ARM word, or the Thumb halfword zero-extended
  Cond cond;
  IrOp op;
  bool set_flags;
  std::uint8_t rd;
  std::uint8_t rn;
  std::uint8_t rs;
  std::uint8_t rm;
  Op2 op2;
  MemOperand mem;
  BlockTransfer block;
  std::uint32_t target;   // branch target known at decode time (bl.hi: the value left in LR)
  bool link;
  bool exchange;
  std::uint32_t swi_imm;  // SWI comment field; for bl.lo the byte offset of the low half
  std::uint8_t psr_fields;  // MSR field mask: bit 0 c, 1 x, 2 s, 3 f
  bool use_spsr;
  bool is_branch;
  bool is_call;
  bool is_return;
  bool is_indirect;
  bool pc_dest;     // R15 written by a data-processing result or by a load
  bool undefined;   // undefined encoding; op is UND
};

static_assert(std::is_trivially_copyable_v<Instr>);

// Byte size of the instruction a record came from (each half of the Thumb BL pair is one).
inline constexpr std::uint32_t kArmInstrSize = 4;
inline constexpr std::uint32_t kThumbInstrSize = 2;
inline constexpr std::uint32_t instr_size(const Instr& instr) {
  return instr.is_thumb ? kThumbInstrSize : kArmInstrSize;
}

// Mnemonic of an operation: "UND" for 0, "bl.hi", "ldrsh", ...; "?" above MSR.
const char* ir_op_name(IrOp op);
// Condition suffix: "" for AL, "nv" for NV, "??" above 15.
const char* cond_text(Cond cond);
// Base cycles of an operation before memory, multiplier and R15-write terms, by operation
// value; values above MSR cost one. Inline: the interpreter asks once per instruction.
inline constexpr std::uint8_t kInstrCycleBase[kIrOpLast + 1] = {
    1,                                               // UND
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // data processing
    3, 3, 3, 3, 1, 3,                                // b bl bx blx bl.hi bl.lo
    2, 1, 2, 1, 2, 1, 2, 2,                          // ldr str ldrb strb ldrh strh ldrsb ldrsh
    2, 1, 3, 3,                                      // ldm stm swp swpb
    1, 1, 1, 1, 1, 1,                                // mul mla umull umlal smull smlal
    3, 1, 1,                                         // swi mrs msr
};
inline std::uint32_t instr_cycle_base(IrOp op) {
  const auto index = static_cast<std::uint16_t>(op);
  return index <= kIrOpLast ? kInstrCycleBase[index] : 1;
}
// The multiplier's early-termination cycles for the value of its multiplier operand, plus base.
std::uint32_t mul_wait_cycles(std::uint32_t value, bool is_signed, std::uint32_t base);

}  // namespace armv4t
