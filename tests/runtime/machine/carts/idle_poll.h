/* Result block of the polling cartridge, at the start of EWRAM. */
#ifndef TEST_CARTS_IDLE_POLL_H
#define TEST_CARTS_IDLE_POLL_H

#include <stdint.h>

#define IDLE_POLL_MAGIC 0x4C4F5049u /* "IPOL": the run has finished */
#ifndef IDLE_POLL_FRAMES
#define IDLE_POLL_FRAMES 600u /* the benchmark's 600 idle frames; tests build a shorter run */
#endif

struct IdlePollResult {
  uint32_t magic;
  uint32_t frames;         /* frames the loops waited out */
  uint32_t vblank_irqs;    /* counted by the handler */
  uint32_t vcount_seen;    /* the line the VCOUNT loop saw last */
};

#endif
