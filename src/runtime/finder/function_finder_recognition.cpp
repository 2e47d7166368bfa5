// Cheap tests that decide whether an address found outside the control flow (a pointer in a
// table, a prologue inside a code copy) is worth a speculative seed.
#include "armv4t/arm_decode.h"
#include "armv4t/thumb_decode.h"
#include "runtime/finder/function_finder.h"
#include "runtime/finder/function_finder_decode.h"

namespace gbavantro {

using namespace finder_detail;

namespace {

inline constexpr std::uint32_t kThoroughInstrCount = 6;
inline constexpr std::uint32_t kQuickInstrCount = 1;
inline constexpr std::uint32_t kArmAlignMask = 3;
inline constexpr std::uint32_t kThumbAlignMask = 1;
// PUSH {..., lr}: the high byte of the halfword is 0xB5 whatever low registers it saves.
inline constexpr std::uint8_t kThumbPushLrHighByte = 0xB5;
// The push may be the second word, after MOV r12, sp.
inline constexpr std::uint32_t kArmPrologueWords = 2;

}  // namespace

bool FunctionFinder::decodes_cleanly(std::uint32_t addr, CpuMode mode,
                                     std::uint32_t max_count) const {
  const std::uint32_t size = mode_instr_size(mode);
  for (std::uint32_t i = 0; i < max_count; ++i) {
    const std::uint32_t at = addr + i * size;
    if (!can_read_at(at, size)) {
      return i > 0;  // the image ended after at least one good instruction
    }
    if (finder_decode(*this, at, mode).undefined) {
      return false;
    }
  }
  return true;
}

bool FunctionFinder::looks_like_code(std::uint32_t addr, CpuMode mode, bool thorough) const {
  const std::uint32_t align_mask = mode == CpuMode::THUMB ? kThumbAlignMask : kArmAlignMask;
  if ((addr & align_mask) != 0) {
    return false;
  }
  if (!can_read_at(addr, mode_instr_size(mode))) {
    return false;
  }
  if (addr_in_data_range(addr)) {
    return false;
  }
  return decodes_cleanly(addr, mode, thorough ? kThoroughInstrCount : kQuickInstrCount);
}

bool FunctionFinder::is_arm_func_prologue(std::uint32_t addr) const {
  for (std::uint32_t i = 0; i < kArmPrologueWords; ++i) {
    const std::uint32_t at = addr + i * kFinderArmInstrSize;
    if (!can_read_at(at, kFinderArmInstrSize)) {
      return false;
    }
    if (is_push_with_lr(armv4t::ArmDecoder::decode(read_u32(at), at))) {
      return true;
    }
  }
  return false;
}

bool FunctionFinder::is_thumb_func_prologue(std::uint32_t addr) const {
  std::uint32_t mapped = 0;
  if (!map_addr_to_source(addr, &mapped) || !can_read_at(addr, kFinderThumbInstrSize)) {
    return false;
  }
  return image[static_cast<std::uint64_t>(mapped - base) + 1] == kThumbPushLrHighByte;
}

}  // namespace gbavantro
