/* A game that restarts itself once a frame: each boot counts itself into SRAM (see soft_reset.h),
 * waits for the next VBlank and calls SoftReset, with the options the save holds: polling VCOUNT
 * or waiting in VBlankIntrWait (with an interrupt handler set anew at every boot, as SoftReset
 * clears the handler pointer), and with or without a RegisterRamReset first. */
#include <stdint.h>

#include "soft_reset.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG_DISPCNT REG16(0x04000000)
#define REG_DISPSTAT REG16(0x04000004)
#define REG_VCOUNT REG16(0x04000006)
#define REG_IE REG16(0x04000200)
#define REG_IF REG16(0x04000202)
#define REG_IME REG16(0x04000208)
#define SRAM ((volatile uint8_t*)0x0E000000)

#define BIOS_IRQ_FLAGS REG16(0x03007FF8)
#define BIOS_IRQ_HANDLER (*(volatile uint32_t*)0x03007FFC)
#define DCNT_FORCED_BLANK 0x0080
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
#define VBLANK_FIRST_LINE 160
#define RESET_PALETTE_AND_OAM 0x14 /* RegisterRamReset bits 2 and 4 */

/* The save-type probe looks for this text in the cartridge image, with room for a version after
 * it: the image is small enough that the tag could otherwise end it. */
const char soft_reset_tag[32] __attribute__((aligned(4))) = "SRAM_V113";

static uint32_t sram_read32(uint32_t offset) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= (uint32_t)SRAM[offset + i] << (i * 8);
  return value;
}

static void sram_write32(uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) SRAM[offset + i] = (uint8_t)(value >> (i * 8));
}

/* Entered from the BIOS's interrupt code in ARM state; returns to it through LR. */
static void irq_handler(void) {
  const uint16_t fired = REG_IE & REG_IF;
  REG_IF = fired;
  BIOS_IRQ_FLAGS |= fired;
}

static void wait_vblank_in_bios(void) {
  BIOS_IRQ_HANDLER = (uint32_t)irq_handler;
  REG_DISPSTAT = DSTAT_VBLANK_IRQ;
  REG_IE = IRQ_VBLANK;
  REG_IME = 1;
  __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "r12", "lr", "memory"); /* VBlankIntrWait */
  REG_IME = 0;
}

/* Any line of VBlank after any line outside it. */
static void wait_vblank_polling(void) {
  while (REG_VCOUNT >= VBLANK_FIRST_LINE) {
  }
  while (REG_VCOUNT < VBLANK_FIRST_LINE) {
  }
}

int main(void) {
  REG_DISPCNT = DCNT_FORCED_BLANK;
  const char tag = *(const volatile char*)soft_reset_tag; /* keeps the tag in the image */
  const int known = tag == 'S' && sram_read32(SOFT_RESET_MAGIC_AT) == SOFT_RESET_MAGIC;
  const uint32_t options = known ? sram_read32(SOFT_RESET_OPTIONS_AT) : SOFT_RESET_DEFAULT_OPTIONS;
  const uint32_t boots = (known ? sram_read32(SOFT_RESET_BOOTS_AT) : 0u) + 1u;
  sram_write32(SOFT_RESET_MAGIC_AT, SOFT_RESET_MAGIC);
  sram_write32(SOFT_RESET_OPTIONS_AT, options);
  sram_write32(SOFT_RESET_BOOTS_AT, boots);

  if (options & SOFT_RESET_WAIT_IN_BIOS) {
    wait_vblank_in_bios();
  } else {
    wait_vblank_polling();
  }
  if (options & SOFT_RESET_CLEAR_FIRST) {
    register uint32_t what __asm__("r0") = RESET_PALETTE_AND_OAM;
    __asm__ volatile("swi 0x10000" : "+r"(what) : : "r1", "r2", "r3", "r12", "lr", "memory"); /* RegisterRamReset */
  }
  __asm__ volatile("swi 0x00000" ::: "memory"); /* SoftReset: never returns */
  for (;;) {
  }
}
