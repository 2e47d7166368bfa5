// The mode switch, the dispatcher and the boot that skips the BIOS intro.
#include "runtime/bios_hle/bios_hle.h"

#include "gba/bus/gba_memory.h"
#include "gba/ppu/gba_ppu_regs.h"

#include "runtime/bios_hle/bios_hle_calls.h"
#include "runtime/core/runtime_arm.h"

namespace gba {
namespace {

BiosHleMode g_mode = BiosHleMode::Lle;

// SWI numbers of the calls served here.
enum Swi : std::uint32_t {
  kDiv = 0x06,
  kDivArm = 0x07,
  kSqrt = 0x08,
  kArcTan = 0x09,
  kArcTan2 = 0x0A,
  kCpuSet = 0x0B,
  kCpuFastSet = 0x0C,
  kGetBiosChecksum = 0x0D,
  kBgAffineSet = 0x0E,
  kObjAffineSet = 0x0F,
  kBitUnPack = 0x10,
  kLz77UnCompWram = 0x11,
  kLz77UnCompVram = 0x12,
  kHuffUnComp = 0x13,
  kRlUnCompWram = 0x14,
  kRlUnCompVram = 0x15,
  kDiff8bitUnFilterWram = 0x16,
  kDiff8bitUnFilterVram = 0x17,
  kDiff16bitUnFilter = 0x18,
  kSoundBias = 0x19,
  kMidiKey2Freq = 0x1F,
};

constexpr std::uint32_t kByteUnit = 1;
constexpr std::uint32_t kHalfwordUnit = 2;

// Where the BIOS leaves the stacks and the interrupt-handler pointer when it starts a cartridge.
constexpr std::uint32_t kBootSpSystem = 0x03007F00;
constexpr std::uint32_t kBootSpIrq = 0x03007FA0;
constexpr std::uint32_t kBootSpSupervisor = 0x03007FE0;
constexpr std::uint32_t kBootCpsr = 0x1F;  // System mode, ARM state, interrupts enabled
constexpr std::uint32_t kIrqHandlerPointer = 0x03007FFC;

// 0 when the number is not served here.
std::uint32_t perform(std::uint32_t number) {
  using namespace hle;
  switch (number) {
    case kDiv: return div(static_cast<std::int32_t>(g_cpu.R[0]), static_cast<std::int32_t>(g_cpu.R[1]));
    case kDivArm: return div(static_cast<std::int32_t>(g_cpu.R[1]), static_cast<std::int32_t>(g_cpu.R[0]));
    case kSqrt: return sqrt();
    case kArcTan: return arctan();
    case kArcTan2: return arctan2();
    case kCpuSet: return cpu_set();
    case kCpuFastSet: return cpu_fast_set();
    case kGetBiosChecksum: return get_bios_checksum();
    case kBgAffineSet: return bg_affine_set();
    case kObjAffineSet: return obj_affine_set();
    case kBitUnPack: return bit_unpack();
    case kLz77UnCompWram: return lz77_uncomp(kByteUnit);
    case kLz77UnCompVram: return lz77_uncomp(kHalfwordUnit);
    case kHuffUnComp: return huff_uncomp();
    case kRlUnCompWram: return rl_uncomp(kByteUnit);
    case kRlUnCompVram: return rl_uncomp(kHalfwordUnit);
    case kDiff8bitUnFilterWram: return diff8_unfilter(kByteUnit);
    case kDiff8bitUnFilterVram: return diff8_unfilter(kHalfwordUnit);
    case kDiff16bitUnFilter: return diff16_unfilter();
    case kSoundBias: return sound_bias();
    case kMidiKey2Freq: return midi_key_to_freq();
    default: return 0;
  }
}

}  // namespace

int bios_hle_dispatch(std::uint32_t swi_number) {
  const std::uint32_t cost = perform(swi_number);
  if (cost == 0) return 0;  // every served call costs at least 10 cycles
  runtime_tick(cost);
  return 1;
}

namespace {
int dispatch(std::uint32_t swi_number) { return bios_hle_dispatch(swi_number); }
}  // namespace

void bios_hle_set_mode(BiosHleMode mode) {
  g_mode = mode;
  g_bios_hle_hook = mode == BiosHleMode::Hle ? &dispatch : nullptr;
}

BiosHleMode bios_hle_mode() { return g_mode; }

const char* bios_hle_mode_name(BiosHleMode mode) {
  switch (mode) {
    case BiosHleMode::Lle: return "LLE (recompiled BIOS)";
    case BiosHleMode::Hle: return "HLE (with LLE fallback)";
  }
  return "unknown";
}

void bios_hle_boot_skip(std::uint32_t entry) {
  for (int i = 0; i <= 12; ++i) g_cpu.R[i] = 0;
  g_cpu.R[13] = kBootSpSystem;
  g_cpu.R[14] = 0;
  g_cpu.R[15] = entry;
  g_cpu.cpsr = kBootCpsr;
  g_cpu.r13_bank[ARM_BANK_USER] = kBootSpSystem;
  g_cpu.r13_bank[ARM_BANK_IRQ] = kBootSpIrq;
  g_cpu.r13_bank[ARM_BANK_SUPERVISOR] = kBootSpSupervisor;
  g_cpu.r14_bank[ARM_BANK_IRQ] = 0;
  g_cpu.r14_bank[ARM_BANK_SUPERVISOR] = 0;
  bus_write_u32(kIrqHandlerPointer, 0);
  // The intro's register reset leaves the affine diagonals at 1.0; skipping it must too.
  for (const std::uint32_t reg : video::kAffineDiagonalRegs) bus_write_u16(kIoBase + reg, video::kAffineOne);
}

}  // namespace gba
