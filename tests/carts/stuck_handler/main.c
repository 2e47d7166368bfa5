/* A game whose interrupt handler never returns. Main enables the VBlank and HBlank interrupts and
 * waits for VBlank through the BIOS; the handler, entered at the first of them, stays for good in
 * one of the ways of stuck_handler.h. */
#include <stdint.h>

#include "stuck_handler.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG_DISPSTAT REG16(0x04000004)
#define REG_IE REG16(0x04000200)
#define REG_IF REG16(0x04000202)
#define REG_IME REG16(0x04000208)
#define REG_HALTCNT (*(volatile uint8_t*)0x04000301)
#define BIOS_IRQ_HANDLER (*(volatile uint32_t*)0x03007FFC)
#define SRAM ((volatile uint8_t*)0x0E000000)

#define DSTAT_VBLANK_IRQ 0x0008
#define DSTAT_HBLANK_IRQ 0x0010
#define IRQ_VBLANK 0x0001
#define IRQ_HBLANK 0x0002
#define IRQ_ALL 0x3FFF

/* The save-type probe looks for this text in the cartridge image, with room after it. */
const char stuck_handler_tag[32] __attribute__((aligned(4))) = "SRAM_V113";

static uint32_t g_kind;
volatile uint32_t g_spins;

static void halt_in_swi(void) {
  for (;;) __asm__ volatile("swi 0x20000" ::: "r0", "r1", "r2", "r3", "memory"); /* Halt, ARM state */
}

/* Entered from the BIOS's interrupt code in ARM state; never returns to it. */
static void irq_handler(void) {
  REG_IF = IRQ_ALL;
  if (g_kind == STUCK_HANDLER_HALTS_IN_SWI) halt_in_swi();
  for (;;) {
    if (g_kind == STUCK_HANDLER_HALTS_MASKED) REG_HALTCNT = 0;
    ++g_spins;
  }
}

int main(void) {
  const char tag = *(const volatile char*)stuck_handler_tag; /* keeps the tag in the image */
  const uint32_t kind = tag == 'S' ? SRAM[STUCK_HANDLER_KIND_AT] : 0u;
  g_kind = kind < STUCK_HANDLER_KINDS ? kind : STUCK_HANDLER_HALTS_IN_SWI;
  BIOS_IRQ_HANDLER = (uint32_t)irq_handler;
  REG_DISPSTAT = DSTAT_VBLANK_IRQ | DSTAT_HBLANK_IRQ;
  REG_IE = IRQ_VBLANK | IRQ_HBLANK;
  REG_IME = 1;
  for (;;) __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "memory"); /* VBlankIntrWait, ARM state */
}
