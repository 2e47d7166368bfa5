#include "overlay/bridge/decode_cache.h"

#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"
#include "runtime/core/runtime_arm.h"
#include "runtime/machine/runtime_bus_bridge.h"

namespace gbavantro::interp_common {
namespace decode_cache_detail {

DecodedSlot g_slots[kSlotCount];

DecodedSlot& fetch_decode_slow(gba::GbaBus& bus, std::uint32_t pc, bool thumb) {
  std::uint32_t word;
  if (!paged_fetch(pc, thumb, &word)) {
    word = thumb ? bus.gba::GbaBus::read16(pc) : bus.gba::GbaBus::read32(pc);
    open_read_page(bus, pc);
  }
  DecodedSlot& slot = g_slots[(pc >> 1) & (kSlotCount - 1)];
  const std::uint64_t tag = tag_of(pc, thumb, word);
  if (slot.tag != tag) {
    slot.instr = thumb ? armv4t::ThumbDecoder::decode(static_cast<std::uint16_t>(word), pc)
                       : armv4t::ArmDecoder::decode(word, pc);
    slot.needs_banks = needs_banks(slot.instr);
    slot.tag = tag;
  }
  return slot;
}

}  // namespace decode_cache_detail

bool needs_banks(const armv4t::Instr& instr) {
  using armv4t::IrOp;
  const auto op = static_cast<std::uint16_t>(instr.op);
  if (op >= static_cast<std::uint16_t>(IrOp::AND) && op <= static_cast<std::uint16_t>(IrOp::MVN)) {
    return instr.set_flags && instr.rd == 15;
  }
  switch (instr.op) {
    case IrOp::LDM:
    case IrOp::STM:
      return instr.block.user_bank;
    case IrOp::MRS:
    case IrOp::MSR:
      return true;
    case IrOp::UND:
    case IrOp::B:
    case IrOp::BL:
    case IrOp::BX:
    case IrOp::BLX:
    case IrOp::BL_HI:
    case IrOp::BL_LO:
    case IrOp::LDR:
    case IrOp::STR:
    case IrOp::LDRB:
    case IrOp::STRB:
    case IrOp::LDRH:
    case IrOp::STRH:
    case IrOp::LDRSB:
    case IrOp::LDRSH:
    case IrOp::SWP:
    case IrOp::SWPB:
    case IrOp::MUL:
    case IrOp::MLA:
    case IrOp::UMULL:
    case IrOp::UMLAL:
    case IrOp::SMULL:
    case IrOp::SMLAL:
    case IrOp::SWI:
      return false;
    default:
      return true;  // a damaged record: take the whole register file
  }
}

void decode_cache_clear() {
  for (DecodedSlot& slot : decode_cache_detail::g_slots) slot.tag = decode_cache_detail::kEmptyTag;
}

}  // namespace gbavantro::interp_common
