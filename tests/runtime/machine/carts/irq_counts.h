/* Result block of the interrupt-counting cartridge, at the start of EWRAM. Shared with the
   host test, which reads it from the machine's EWRAM. */
#ifndef TEST_CARTS_IRQ_COUNTS_H
#define TEST_CARTS_IRQ_COUNTS_H

#include <stdint.h>

#define IRQ_COUNTS_MAGIC 0x43515249u /* "IRQC": the run has finished */
#define IRQ_COUNTS_START_FRAME 2u    /* counting starts at this VBlank ... */
#define IRQ_COUNTS_FRAMES 10u        /* ... and covers this many frames */
#define IRQ_COUNTS_VCOUNT_LINE 100u
/* Timer 0 at 1/64 of the clock, overflowing every 1463 ticks: three times per frame. */
#define IRQ_COUNTS_TIMER_RELOAD 0xFA49u

struct IrqCounts {
  uint32_t vblank;
  uint32_t hblank;
  uint32_t hblank_visible; /* HBlanks of lines 0-159 */
  uint32_t vcount;
  uint32_t timer;
};

struct IrqCountsResult {
  uint32_t magic;
  uint32_t counting_done;
  struct IrqCounts window; /* interrupts over the counted frames */
  int32_t div_quotient;   /* Div(-1000, 7) through the BIOS */
  int32_t div_remainder;
  uint32_t div_magnitude;
  uint32_t sqrt_result;   /* Sqrt(1000000) */
};

#endif
