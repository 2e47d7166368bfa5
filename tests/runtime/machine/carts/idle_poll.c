/* Waits out frames by polling, never through the BIOS: even frames spin on VCOUNT until line
   160 starts, odd frames spin on a flag the VBlank handler sets. Both loops only read, so the
   runtime may skip their iterations. */
#include "gba_regs.h"
#include "idle_poll.h"

#define RESULT ((volatile struct IdlePollResult*)0x02000000u)
#define VBLANK_LINE 160u

static volatile uint32_t vblank_flag;

__attribute__((section(".iwram.irq"))) void irq_handler(void) {
  const uint32_t raised = IE & IF;
  IF = (uint16_t)raised;
  if (raised & IRQ_VBLANK) {
    ++RESULT->vblank_irqs;
    vblank_flag = 1;
  }
  BIOS_IRQ_FLAGS |= (uint16_t)raised;
}

static void wait_vcount(void) {
  while (VCOUNT == VBLANK_LINE) {
  }
  while (VCOUNT != VBLANK_LINE) {
  }
  RESULT->vcount_seen = VCOUNT;
}

static void wait_flag(void) {
  vblank_flag = 0;
  while (!vblank_flag) {
  }
}

int main(void) {
  RESULT->magic = 0;
  RESULT->frames = 0;
  RESULT->vblank_irqs = 0;
  IRQ_HANDLER = irq_handler;
  DISPSTAT = DISPSTAT_VBLANK_IRQ;
  IE = IRQ_VBLANK;
  IME = 1;
  for (uint32_t frame = 0; frame < IDLE_POLL_FRAMES; ++frame) {
    if (frame & 1u) wait_flag();
    else wait_vcount();
    RESULT->frames = frame + 1;
  }
  RESULT->magic = IDLE_POLL_MAGIC;
  for (;;) __asm__ volatile("swi 0x020000" ::: "r0", "r1", "r2", "r3", "r12", "memory");
}
