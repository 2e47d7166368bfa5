/* Block of the spinning cartridge at the start of EWRAM, read by the host test. */
#ifndef TEST_CARTS_HANG_SPIN_H
#define TEST_CARTS_HANG_SPIN_H

#include <stdint.h>

#define HANG_SPIN_MAGIC 0x474E4148u /* "HANG": the spin has begun */

struct HangSpinBlock {
  uint32_t magic;
  uint32_t ready; /* never set */
  uint32_t turns; /* loop iterations so far */
};

#endif
