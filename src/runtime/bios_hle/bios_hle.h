// High-level BIOS calls: a native dispatcher for the common software interrupts, charged with
// modelled cycle costs; the calls it does not serve fall back to the BIOS code. Also the CPU
// state that a boot which skips the BIOS intro starts from.
#pragma once

#include <cstdint>

namespace gba {

enum class BiosHleMode : std::uint32_t {
  Lle = 0,  // BIOS code only
  Hle = 1,  // high-level calls, BIOS code for the rest
};

void bios_hle_set_mode(BiosHleMode mode);
BiosHleMode bios_hle_mode();
const char* bios_hle_mode_name(BiosHleMode mode);

// Registers and stacks as the BIOS leaves them when it hands over to the cartridge at `entry`;
// also clears the interrupt-handler pointer at 0x03007FFC.
void bios_hle_boot_skip(std::uint32_t entry);

// The dispatcher itself: 1 when the call was performed, 0 when the BIOS code must run it.
int bios_hle_dispatch(std::uint32_t swi_number);

}  // namespace gba
