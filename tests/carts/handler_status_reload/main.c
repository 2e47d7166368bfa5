/* Waits for STATUS_RELOAD_FRAMES frames in VBlankIntrWait while the interrupt handler (see
 * irq_handler.S) reloads its status with compares whose Rd field is 15, then marks the result
 * block (see handler_status_reload.h) done and goes on waiting. */
#include <stdint.h>

#include "handler_status_reload.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG_DISPSTAT REG16(0x04000004)
#define REG_IE REG16(0x04000200)
#define REG_IME REG16(0x04000208)
#define BIOS_IRQ_HANDLER (*(volatile uint32_t*)0x03007FFC)
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
#define RESULT_WORD(at) (*(volatile uint32_t*)(STATUS_RELOAD_RESULT + (at)))

void irq_handler(void);

static void vblank_intr_wait(void) {
  __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "r12", "lr", "memory");
}

int main(void) {
  for (uint32_t at = 0; at <= STATUS_RELOAD_FRAMES_AT; at += 4) RESULT_WORD(at) = 0;
  BIOS_IRQ_HANDLER = (uint32_t)irq_handler;
  REG_DISPSTAT = DSTAT_VBLANK_IRQ;
  REG_IE = IRQ_VBLANK;
  REG_IME = 1;
  uint32_t frames = 0;
  while (frames < STATUS_RELOAD_FRAMES) {
    vblank_intr_wait();
    ++frames;
  }
  RESULT_WORD(STATUS_RELOAD_FRAMES_AT) = frames;
  RESULT_WORD(STATUS_RELOAD_DONE_AT) = STATUS_RELOAD_MAGIC;
  for (;;) vblank_intr_wait();
}
