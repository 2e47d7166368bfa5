/* Waits for a flag that nothing ever sets: no HALT, no interrupt, no VBlank wait, just a busy
   loop that keeps storing its turn count. The hang watchdog must notice it. */
#include <stdint.h>

#include "hang_spin.h"

#define RESULT ((volatile struct HangSpinBlock*)0x02000000u)
#define REG_IME (*(volatile uint16_t*)0x04000208u)

int main(void) {
  REG_IME = 0;
  RESULT->ready = 0;
  RESULT->turns = 0;
  RESULT->magic = HANG_SPIN_MAGIC;
  while (RESULT->ready == 0) ++RESULT->turns;
  for (;;) {
  }
}
