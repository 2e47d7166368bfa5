/* The result block of the hardware-fidelity cartridge, at the start of EWRAM. */
#ifndef TEST_CARTS_FIDELITY_H
#define TEST_CARTS_FIDELITY_H

#include <stdint.h>

#define FIDELITY_MAGIC 0x4C444946u /* "FIDL": every check ran */

/* One bit per check that failed. */
enum FidelityCheck {
  kHaltByteImeOff = 1u << 0,     /* a byte HALTCNT write with IME 0 wakes on IE AND IF */
  kHaltHalfwordImeOff = 1u << 1, /* a 16-bit write at POSTFLG halts too */
  kDispstatVblankFlag = 1u << 2, /* set on line 226, clear on 227 */
  kTimerByteStart = 1u << 3,
  kDmaByteStart = 1u << 4,
  kDmaImmediateRepeat = 1u << 5, /* ends disabled; the next start runs again */
  kVramMirrorCpu = 1u << 6,
  kVramMirrorDma = 1u << 7,
  kPaletteByteWrite = 1u << 8,
  kVramByteWrite = 1u << 9, /* background VRAM doubled, sprite VRAM ignored */
  kOamByteWrite = 1u << 10,
  kSaveWindowNoChip = 1u << 11,
  kCpuFastSetBlocks = 1u << 12,
  kCpuSetAlignment = 1u << 13,
};

struct FidelityResult {
  uint32_t magic;
  uint32_t failures;
  uint32_t loop_frames; /* VBlanks counted while the program sits in its final loop */
};

/* VBlanks in the final loop before the screen fades to black. */
#define FIDELITY_FADE_FRAME 20u

#endif
