/* Result block of the CPU-bound cartridge, at the start of EWRAM. Shared with the host tests and
   the benchmark, which read it from the machine's EWRAM. */
#ifndef TEST_CARTS_CPU_BOUND_H
#define TEST_CARTS_CPU_BOUND_H

#include <stdint.h>

#define CPU_BOUND_MAGIC 0x55504343u /* "CCPU": at least one round has finished */
#define CPU_BOUND_SORT_WORDS 192u    /* words sorted per round (quadratic: the bulk of the work) */
#define CPU_BOUND_TABLE_WORDS 2048u  /* words filled and folded per round in EWRAM */
#define CPU_BOUND_FIB_DEPTH 14u      /* depth of the recursive call tree per round */

struct CpuBoundResult {
  uint32_t magic;
  uint32_t rounds;      /* rounds completed; the guest never stops working */
  uint32_t checksum;    /* of the last round */
  uint32_t fib;         /* fib(CPU_BOUND_FIB_DEPTH), from calls alone */
  uint32_t quotients;   /* sum of divisions of the last round */
  uint32_t arm_mix;     /* the ARM routine's fold of the last round */
};

#endif
