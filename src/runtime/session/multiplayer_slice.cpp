#include "runtime/session/multiplayer_slice.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "armv4t/arm_decode.h"
#include "armv4t/arm_ir.h"
#include "armv4t/thumb_decode.h"
#include "gba/cart/gba_bios.h"
#include "gba/bus/gba_bus.h"

namespace gbavantro {
namespace {

using armv4t::Instr;
using armv4t::IrOp;

constexpr std::uint32_t kBiosLast = 0x3FFF;
constexpr std::uint32_t kBiosEnd = 0x4000;
constexpr std::uint32_t kEwramFirst = 0x02000000;
constexpr std::uint32_t kEwramLast = 0x02FFFFFF;
constexpr std::uint32_t kEwramMask = 0x3FFFF;
constexpr std::uint32_t kIwramFirst = 0x03000000;
constexpr std::uint32_t kIwramLast = 0x03FFFFFF;
constexpr std::uint32_t kIwramMask = 0x7FFF;
constexpr std::uint32_t kRomFirst = 0x08000000;
constexpr std::uint32_t kRomLast = 0x0DFFFFFF;
constexpr std::uint32_t kRomMask = 0x1FFFFFF;

// Memory whose contents only this machine sees: work RAM, and palette, VRAM and OAM.
constexpr std::uint32_t kPrivateRamFirst = 0x02000000;
constexpr std::uint32_t kPrivateRamLast = 0x03FFFFFF;
constexpr std::uint32_t kVideoFirst = 0x05000000;
constexpr std::uint32_t kVideoLast = 0x07FFFFFF;
// ROM past the header can be read freely; the header area and the GPIO registers at 0xC4-0xC9
// cannot.
constexpr std::uint32_t kRomDataFirst = 0x08000100;
constexpr std::uint32_t kRomDataLast = 0x09FFFFFF;

constexpr std::uint32_t kThumbPipeline = 4;
constexpr std::uint32_t kArmPipeline = 8;
constexpr std::uint32_t kWordAlignMask = 3;
constexpr std::uint32_t kMaxOffsetShift = 4;
constexpr std::uint32_t kBlockWindow = 64;  // bytes on either side of an LDM/STM base
constexpr std::uint32_t kPcReg = 15;

// Decodes keyed by pc * 2 + Thumb, kept while the opcode at the key is unchanged. A fixed
// open-addressed table: looking up and inserting never allocates, and it is emptied when it
// holds more than kMaxEntries so that probes stay short.
class DecodeCache {
 public:
  DecodeCache() : entries_(kMaxEntries + 1), slots_(kSlots, kEmpty) {}

  const Instr& get(std::uint32_t pc, bool thumb, std::uint32_t opcode) {
    const std::uint32_t key = pc * 2 + (thumb ? 1u : 0u);
    std::uint32_t slot = hash(key);
    while (slots_[slot] != kEmpty) {
      Entry& e = entries_[slots_[slot]];
      if (e.key == key) {
        if (e.opcode != opcode) decode_into(e, pc, thumb, opcode);  // code in RAM was rewritten
        return e.instr;
      }
      slot = (slot + 1) & (kSlots - 1);
    }
    if (count_ > kMaxEntries) {
      clear();
      slot = hash(key);
    }
    Entry& e = entries_[count_];
    e.key = key;
    decode_into(e, pc, thumb, opcode);
    slots_[slot] = count_++;
    return e.instr;
  }

  std::size_t size() const { return count_; }

 private:
  static constexpr std::uint32_t kMaxEntries = 16384;
  static constexpr std::uint32_t kSlots = 65536;  // power of two, at most a quarter full
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr std::uint32_t kHashMultiplier = 0x9E3779B1u;
  static constexpr std::uint32_t kSlotBits = 16;

  struct Entry {
    std::uint32_t key = 0;
    std::uint32_t opcode = 0;
    Instr instr{};
  };

  static std::uint32_t hash(std::uint32_t key) { return (key * kHashMultiplier) >> (32 - kSlotBits); }

  static void decode_into(Entry& e, std::uint32_t pc, bool thumb, std::uint32_t opcode) {
    e.opcode = opcode;
    e.instr = thumb ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(opcode), pc)
                    : armv4t::ArmDecoder::decode(opcode, pc);
  }

  void clear() {
    std::fill(slots_.begin(), slots_.end(), kEmpty);
    count_ = 0;
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;
  std::uint32_t count_ = 0;
};

DecodeCache& decode_cache() {
  static DecodeCache cache;
  return cache;
}

std::uint32_t load_le(const std::uint8_t* p, std::uint32_t size) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < size; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// The opcode at pc from the memory image, without touching the bus's state; false where it
// cannot be fetched that way.
bool fetch_opcode(const gba::GbaBus& bus, std::uint32_t pc, std::uint32_t size, std::uint32_t& opcode) {
  if ((pc & (size - 1)) != 0) return false;
  if (pc <= kBiosLast) {
    if (pc + size > kBiosEnd || bus.bios == nullptr || !bus.bios->loaded) return false;
    opcode = size == armv4t::kThumbInstrSize ? bus.bios->read16(pc) : bus.bios->read32(pc);
    return true;
  }
  if (pc >= kEwramFirst && pc <= kEwramLast) {
    opcode = load_le(bus.ewram.data() + (pc & kEwramMask), size);
    return true;
  }
  if (pc >= kIwramFirst && pc <= kIwramLast) {
    opcode = load_le(bus.iwram.data() + (pc & kIwramMask), size);
    return true;
  }
  if (pc >= kRomFirst && pc <= kRomLast) {
    const std::uint32_t offset = pc & kRomMask;
    if (bus.rom == nullptr || offset + size > bus.rom_size) return false;
    opcode = load_le(bus.rom + offset, size);
    return true;
  }
  return false;
}

bool within(std::uint32_t lo, std::uint32_t hi, std::uint32_t first, std::uint32_t last) {
  return lo >= first && hi <= last;
}

bool range_allowed(std::uint32_t lo, std::uint32_t hi, bool load) {
  return within(lo, hi, kPrivateRamFirst, kPrivateRamLast) || within(lo, hi, kVideoFirst, kVideoLast) ||
         (load && within(lo, hi, kRomDataFirst, kRomDataLast));
}

// A register as an operand: R15 reads as the instruction's address plus the pipeline offset.
std::uint32_t operand_reg(const ArmCpuState& cpu, std::uint32_t reg, const Instr& in) {
  if (reg != kPcReg) return cpu.R[reg & kPcReg];
  return in.address + (in.is_thumb ? kThumbPipeline : kArmPipeline);
}

bool single_transfer_safe(const ArmCpuState& cpu, const Instr& in) {
  const armv4t::MemOperand& m = in.mem;
  std::uint32_t base = operand_reg(cpu, m.base, in);
  // Thumb PC-relative loads see the pipeline value word-aligned.
  if (m.base == kPcReg && in.is_thumb) base &= ~kWordAlignMask;
  std::uint32_t offset = m.offset_imm;
  if (m.reg_offset) {
    if (m.offset_shift_type != armv4t::ShiftType::LSL || m.offset_shift_by_reg ||
        m.offset_shift_amount > kMaxOffsetShift) {
      return false;
    }
    offset = operand_reg(cpu, m.offset_rm, in) << m.offset_shift_amount;
  }
  const std::uint32_t address = !m.pre_index ? base : m.add ? base + offset : base - offset;
  const bool load = in.op != IrOp::STR && in.op != IrOp::STRB && in.op != IrOp::STRH;
  return range_allowed(address & ~kWordAlignMask, address | kWordAlignMask, load);
}

bool block_transfer_safe(const ArmCpuState& cpu, const Instr& in) {
  const std::uint32_t v = operand_reg(cpu, in.block.base, in);
  if (v < kBlockWindow || v > UINT32_MAX - kBlockWindow) return false;
  return range_allowed(v - kBlockWindow, v + kBlockWindow, in.op == IrOp::LDM);
}

bool instruction_safe(const ArmCpuState& cpu, const Instr& in) {
  if (in.undefined) return false;
  switch (in.op) {
    case IrOp::LDR: case IrOp::STR: case IrOp::LDRB: case IrOp::STRB:
    case IrOp::LDRH: case IrOp::STRH: case IrOp::LDRSB: case IrOp::LDRSH:
      return single_transfer_safe(cpu, in);
    case IrOp::LDM: case IrOp::STM:
      return block_transfer_safe(cpu, in);
    case IrOp::BLX: case IrOp::SWP: case IrOp::SWPB: case IrOp::SWI: case IrOp::UND:
      return false;
    default:
      break;
  }
  const auto op = static_cast<std::uint16_t>(in.op);
  // Data processing, branches, multiplies and status-register moves stay inside the CPU.
  return op >= static_cast<std::uint16_t>(IrOp::AND) && op <= armv4t::kIrOpLast;
}

}  // namespace

bool multiplayer_slice_safe(const gba::GbaBus& bus, const ArmCpuState& cpu) {
  const std::uint32_t pc = cpu.R[kPcReg];
  const bool thumb = (cpu.cpsr & CPSR_T_BIT) != 0;
  const std::uint32_t size = thumb ? armv4t::kThumbInstrSize : armv4t::kArmInstrSize;
  std::uint32_t opcode = 0;
  if (!fetch_opcode(bus, pc, size, opcode)) return false;
  return instruction_safe(cpu, decode_cache().get(pc, thumb, opcode));
}

std::size_t multiplayer_slice_cache_size() { return decode_cache().size(); }

}  // namespace gbavantro
