/*
 * Decodes a guest address in two steps: classify() picks the region, mostly from the top byte, and
 * resolve_offset() folds that region's mirrors. The second step trusts its region argument, so
 * pass the one classify() gave for the same address.
 */
#include "gba/bus/gba_memory.h"

namespace gba {

Region classify(std::uint32_t address) {
  // Without this test, addresses from 0x10000000 up would reach the default case and count as ROM.
  if (address > 0x0FFFFFFFu) return Region::OPENBUS;
  switch (address >> 24) {
    case 0x00: return address < kBiosSize ? Region::BIOS : Region::OPENBUS;
    case 0x01: return Region::OPENBUS;
    case 0x02: return Region::EWRAM;
    case 0x03: return Region::IWRAM;
    case 0x04: return Region::IO;
    case 0x05: return Region::PAL;
    case 0x06: return Region::VRAM;
    case 0x07: return Region::OAM;
    case 0x0E:
    case 0x0F: return Region::SAVE;
    default: return Region::ROM;  // 0x08..0x0D
  }
}

std::uint32_t resolve_offset(std::uint32_t address, Region region) {
  switch (region) {
    case Region::BIOS: return address;
    case Region::EWRAM: return address & kEwramMask;
    case Region::IWRAM: return address & kIwramMask;
    // Subtracted rather than masked, so the offset can run up to 0xFFFFFF and has to be
    // range-checked before it indexes storage.
    case Region::IO: return address - kIoBase;
    case Region::PAL: return address & kPaletteMask;
    // 0x06018000 resolves to 0x10000, the same byte as 0x06010000.
    case Region::VRAM: return vram_offset(address);
    case Region::OAM: return address & kOamMask;
    case Region::ROM: return address & kRomMask;
    case Region::SAVE: return address - kSaveBase;
    default: return 0;
  }
}

const char* region_name(Region region) {
  switch (region) {
    case Region::BIOS: return "BIOS";
    case Region::EWRAM: return "EWRAM";
    case Region::IWRAM: return "IWRAM";
    case Region::IO: return "IO";
    case Region::PAL: return "PAL";
    case Region::VRAM: return "VRAM";
    case Region::OAM: return "OAM";
    case Region::ROM: return "ROM";
    case Region::SAVE: return "SAVE";
    case Region::OPENBUS: return "OPENBUS";
    case Region::UNKNOWN: return "UNKNOWN";
  }
  return "??";
}

}  // namespace gba
