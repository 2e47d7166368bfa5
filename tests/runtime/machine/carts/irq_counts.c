/* Counts every interrupt the display and timer 0 raise, while the main loop waits in the BIOS
   (VBlankIntrWait from ARM code, Halt from Thumb code). The handler snapshots the counters at
   two VBlanks so the host can check a window of whole frames. */
#include "gba_regs.h"
#include "irq_counts.h"

#define RESULT ((volatile struct IrqCountsResult*)0x02000000u)

static volatile struct IrqCounts counts;
static volatile struct IrqCounts at_start;

static void snapshot(volatile struct IrqCounts* to) {
  to->vblank = counts.vblank;
  to->hblank = counts.hblank;
  to->hblank_visible = counts.hblank_visible;
  to->vcount = counts.vcount;
  to->timer = counts.timer;
}

/* Differences only: how long the boot took must not show in the result. */
static void store_window(void) {
  volatile struct IrqCounts* w = &RESULT->window;
  w->vblank = counts.vblank - at_start.vblank;
  w->hblank = counts.hblank - at_start.hblank;
  w->hblank_visible = counts.hblank_visible - at_start.hblank_visible;
  w->vcount = counts.vcount - at_start.vcount;
  w->timer = counts.timer - at_start.timer;
}

__attribute__((section(".iwram.irq"))) void irq_handler(void) {
  const uint32_t line = VCOUNT; /* first, while the line that raised HBlank is current */
  const uint32_t raised = IE & IF;
  IF = (uint16_t)raised; /* acknowledge */
  if (raised & IRQ_HBLANK) {
    ++counts.hblank;
    if (line < SCREEN_LINES) ++counts.hblank_visible;
  }
  if (raised & IRQ_VCOUNT) ++counts.vcount;
  if (raised & IRQ_TIMER0) ++counts.timer;
  if (raised & IRQ_VBLANK) {
    ++counts.vblank;
    if (counts.vblank == IRQ_COUNTS_START_FRAME) snapshot(&at_start);
    if (counts.vblank == IRQ_COUNTS_START_FRAME + IRQ_COUNTS_FRAMES) {
      store_window();
      RESULT->counting_done = 1;
    }
  }
  BIOS_IRQ_FLAGS |= (uint16_t)raised;
}

static void vblank_intr_wait(void) {
  __asm__ volatile("swi 0x050000" ::: "r0", "r1", "r2", "r3", "r12", "memory");
}

__attribute__((target("thumb"), noinline)) static void halt_from_thumb(void) {
  __asm__ volatile("swi 0x02" ::: "r0", "r1", "r2", "r3", "r12", "memory");
}

static void bios_div(int32_t num, int32_t den) {
  register int32_t r0 __asm__("r0") = num;
  register int32_t r1 __asm__("r1") = den;
  register uint32_t r3 __asm__("r3");
  __asm__ volatile("swi 0x060000" : "+r"(r0), "+r"(r1), "=r"(r3) : : "r2", "r12", "memory");
  RESULT->div_quotient = r0;
  RESULT->div_remainder = r1;
  RESULT->div_magnitude = r3;
}

static void bios_sqrt(uint32_t x) {
  register uint32_t r0 __asm__("r0") = x;
  __asm__ volatile("swi 0x080000" : "+r"(r0) : : "r1", "r2", "r3", "r12", "memory");
  RESULT->sqrt_result = r0;
}

int main(void) {
  RESULT->magic = 0;
  RESULT->counting_done = 0;
  bios_div(-1000, 7);
  bios_sqrt(1000000);

  IRQ_HANDLER = irq_handler;
  DISPSTAT = DISPSTAT_VBLANK_IRQ | DISPSTAT_HBLANK_IRQ | DISPSTAT_VCOUNT_IRQ |
             (IRQ_COUNTS_VCOUNT_LINE << DISPSTAT_VCOUNT_SHIFT);
  TM0CNT_L = IRQ_COUNTS_TIMER_RELOAD;
  TM0CNT_H = TIMER_PRESCALE_64 | TIMER_IRQ | TIMER_ENABLE;
  IE = IRQ_VBLANK | IRQ_HBLANK | IRQ_VCOUNT | IRQ_TIMER0;
  IME = 1;

  uint32_t turn = 0;
  while (!RESULT->counting_done) {
    if (turn++ & 1u) vblank_intr_wait();
    else halt_from_thumb();
  }
  RESULT->magic = IRQ_COUNTS_MAGIC;
  for (;;) halt_from_thumb();
}
