// Single loads and stores, swaps and block transfers: the only executors that touch the bus.
#include <bit>

#include "armv4t/interp_internal.h"
#include "armv4t/interpreter.h"

namespace armv4t::detail {
namespace {

constexpr std::uint32_t kWordBits = 32;
constexpr std::uint32_t kWordAlign = ~3u;
constexpr std::uint32_t kHalfAlign = ~1u;
constexpr std::uint8_t kWordSize = 4, kHalfSize = 2, kByteSize = 1;
constexpr std::uint32_t kRegisterBytes = 4;
// An empty register list transfers R15 alone but moves the base as if all sixteen went.
constexpr std::uint32_t kEmptyListSpan = 16 * kRegisterBytes;
constexpr std::uint32_t kPcListBit = 1u << kPc;

std::uint32_t rotate_right(std::uint32_t value, std::uint32_t amount) {
  amount %= kWordBits;
  return amount == 0 ? value : (value >> amount) | (value << (kWordBits - amount));
}

std::uint32_t sign_extend_byte(std::uint32_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(value)));
}
std::uint32_t sign_extend_half(std::uint32_t value) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(value)));
}

// The offset register's immediate shift; the carry-out goes nowhere in an address.
std::uint32_t shifted_offset(const CPUState& state, const MemOperand& mem, std::uint32_t value) {
  const std::uint32_t n = mem.offset_shift_amount;
  switch (mem.offset_shift_type) {
    case ShiftType::LSL: return n >= kWordBits ? 0 : value << n;
    case ShiftType::LSR: return n == 0 || n >= kWordBits ? 0 : value >> n;
    case ShiftType::ASR:
      if (n == 0 || n >= kWordBits) return (value >> 31) != 0 ? 0xFFFFFFFFu : 0u;
      return static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> n);
    case ShiftType::ROR: return rotate_right(value, n);
    case ShiftType::RRX: return (static_cast<std::uint32_t>(state.cpsr.c) << 31) | (value >> 1);
  }
  return value;
}

std::uint8_t access_size(IrOp op) {
  switch (op) {
    case IrOp::LDR: case IrOp::STR: return kWordSize;
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSH: return kHalfSize;
    default: return kByteSize;
  }
}

bool is_load(IrOp op) {
  switch (op) {
    case IrOp::LDR: case IrOp::LDRB: case IrOp::LDRH: case IrOp::LDRSB: case IrOp::LDRSH:
      return true;
    default:
      return false;
  }
}

std::uint32_t load_value(Bus& bus, IrOp op, std::uint32_t address) {
  const bool odd = (address & 1u) != 0;
  switch (op) {
    case IrOp::LDR:
      // An unaligned word load reads the aligned word and rotates the addressed byte to bit 0.
      return rotate_right(bus.read32(address & kWordAlign), (address & 3u) * 8);
    case IrOp::LDRB:
      return bus.read8(address);
    case IrOp::LDRH:
      return rotate_right(bus.read16(address & kHalfAlign), odd ? 8 : 0);
    case IrOp::LDRSB:
      return sign_extend_byte(bus.read8(address));
    default:  // LDRSH: at an odd address the ARM7TDMI loads and extends the addressed byte
      return odd ? sign_extend_byte(bus.read8(address)) : sign_extend_half(bus.read16(address));
  }
}

void store_value(Bus& bus, IrOp op, std::uint32_t address, std::uint32_t value) {
  switch (op) {
    case IrOp::STR: bus.write32(address & kWordAlign, value); break;
    case IrOp::STRB: bus.write8(address, static_cast<std::uint8_t>(value)); break;
    default: bus.write16(address & kHalfAlign, static_cast<std::uint16_t>(value)); break;
  }
}

// A word loaded into R15. An ARM load clears both low bits (ARM code is word aligned); Thumb's
// POP {PC} clears bit 0 and, on this core, never changes the instruction set.
std::uint32_t loaded_pc(const Instr& instr, std::uint32_t word) {
  return word & (instr.is_thumb ? kThumbAlignMask : kArmAlignMask);
}

// LDM ^ with R15: return from the exception. The restored state tells how the address is used.
void block_exception_return(CPUState& state, std::uint32_t word) {
  exception_return(state, word & kThumbAlignMask);
  if (!state.thumb_state) state.R[kPc] &= kArmAlignMask;
}

}  // namespace

Effect exec_single_transfer(CPUState& state, Bus& bus, const Instr& instr) {
  Effect effect;
  const MemOperand& mem = instr.mem;
  std::uint32_t base = state.R[mem.base];
  if (mem.base == kPc) {
    base = instr.is_thumb ? (instr.address + kThumbPcAhead) & kWordAlign : instr.address + kArmPcAhead;
  }
  std::uint32_t offset = mem.offset_imm;
  if (mem.reg_offset) {
    // R15 as the offset register reads the pipeline value, like every other PC operand.
    offset = shifted_offset(state, mem, Interpreter::read_reg(state, mem.offset_rm, instr));
  }
  const std::uint32_t moved = mem.add ? base + offset : base - offset;
  const std::uint32_t address = mem.pre_index ? moved : base;

  effect.extra_cycles = bus.access_cycles(address, access_size(instr.op), false);
  if (is_load(instr.op)) {
    const std::uint32_t value = load_value(bus, instr.op, address);
    // The loaded value wins over the write-back when Rd is the base.
    if (mem.writeback && mem.base != instr.rd) write_plain_dest(state, mem.base, moved);
    if (instr.rd == kPc) {
      state.R[kPc] = loaded_pc(instr, value);
      effect.pc_written = true;
    } else {
      state.R[instr.rd] = value;
    }
    return effect;
  }
  const std::uint32_t value =
      instr.rd == kPc ? instr.address + kArmPcAheadLate : state.R[instr.rd];
  store_value(bus, instr.op, address, value);
  if (mem.writeback) write_plain_dest(state, mem.base, moved);
  return effect;
}

Effect exec_swap(CPUState& state, Bus& bus, const Instr& instr) {
  const std::uint32_t address = state.R[instr.rn];
  const std::uint32_t stored = state.R[instr.rm];
  std::uint32_t old = 0;
  if (instr.op == IrOp::SWP) {
    old = rotate_right(bus.read32(address & kWordAlign), (address & 3u) * 8);
    bus.write32(address & kWordAlign, stored);
  } else {
    old = bus.read8(address);
    bus.write8(address, static_cast<std::uint8_t>(stored));
  }
  write_plain_dest(state, instr.rd, old);
  return {};
}

Effect exec_block_transfer(CPUState& state, Bus& bus, const Instr& instr) {
  Effect effect;
  const BlockTransfer& block = instr.block;
  const std::uint32_t list = block.reg_list;
  const std::uint32_t b = state.R[block.base];
  const bool privileged = !is_user_or_system(state.cpsr.mode);

  if (list == 0) {
    const std::uint32_t final_base = block.add ? b + kEmptyListSpan : b - kEmptyListSpan;
    std::uint32_t address = 0;
    if (block.add) {
      address = block.pre_index ? b + kRegisterBytes : b;
    } else {
      address = block.pre_index ? final_base : final_base + kRegisterBytes;
    }
    address &= kWordAlign;
    effect.extra_cycles = bus.access_cycles(address, kWordSize, false);
    if (block.load) {
      const std::uint32_t word = bus.read32(address);
      if (block.writeback) write_plain_dest(state, block.base, final_base);
      effect.pc_written = true;
      if (block.user_bank && privileged) {
        block_exception_return(state, word);
        effect.cpsr_restored = true;
      } else {
        state.R[kPc] = loaded_pc(instr, word);
      }
    } else {
      bus.write32(address, stm_pc_store_value(state, instr));
      if (block.writeback) write_plain_dest(state, block.base, final_base);
    }
    return effect;
  }

  const std::uint32_t span = static_cast<std::uint32_t>(std::popcount(list)) * kRegisterBytes;
  const std::uint32_t final_base = block.add ? b + span : b - span;
  std::uint32_t address = 0;
  if (block.add) {
    address = block.pre_index ? b + kRegisterBytes : b;
  } else {
    address = block.pre_index ? final_base : final_base + kRegisterBytes;
  }
  const bool has_pc = (list & kPcListBit) != 0;
  const bool user_regs = block.user_bank && !(block.load && has_pc);
  const bool base_in_list = ((list >> block.base) & 1u) != 0;
  // The base is stored as its final value only when a lower register went out before it.
  const bool base_not_first = (list & ((1u << block.base) - 1u)) != 0;

  bool sequential = false;
  std::uint32_t pc_word = 0;
  for (unsigned reg = 0; reg < 16; ++reg) {
    if (((list >> reg) & 1u) == 0) continue;
    const std::uint32_t aligned = address & kWordAlign;
    effect.extra_cycles += bus.access_cycles(aligned, kWordSize, sequential);
    sequential = true;
    address += kRegisterBytes;
    if (block.load) {
      const std::uint32_t word = bus.read32(aligned);
      if (reg == kPc) {
        pc_word = word;
      } else if (user_regs) {
        write_user_reg(state, reg, word);
      } else {
        state.R[reg] = word;
      }
      continue;
    }
    std::uint32_t value = 0;
    if (block.writeback && reg == block.base && base_not_first) {
      value = final_base;
    } else if (reg == kPc) {
      value = stm_pc_store_value(state, instr);
    } else if (user_regs) {
      value = read_user_reg(state, reg);
    } else {
      value = state.R[reg];
    }
    bus.write32(aligned, value);
  }

  // Write-back happens in the mode that ran the instruction, before an exception return moves
  // the banks. A load whose list holds the base keeps the loaded value.
  if (block.writeback && !(block.load && base_in_list)) write_plain_dest(state, block.base, final_base);
  if (block.load && has_pc) {
    effect.pc_written = true;
    if (block.user_bank && privileged) {
      block_exception_return(state, pc_word);
      effect.cpsr_restored = true;
    } else {
      state.R[kPc] = loaded_pc(instr, pc_word);
    }
  }
  return effect;
}

}  // namespace armv4t::detail
