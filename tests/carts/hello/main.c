/* The smallest cartridge: writes a marker into EWRAM and a backdrop colour, then halts. */
#include <stdint.h>

#define REG_DISPCNT (*(volatile uint16_t*)0x04000000)
#define PALETTE ((volatile uint16_t*)0x05000000)
#define RESULT ((volatile uint32_t*)0x02000000)

int main(void) {
  REG_DISPCNT = 0; /* mode 0, no layer: the screen shows the backdrop colour */
  PALETTE[0] = 0x7C1F;
  RESULT[0] = 0x48454C4Fu; /* "HELO" */
  for (;;) {
    __asm__ volatile("swi 0x20000" ::: "memory"); /* Halt, ARM-state comment field */
  }
}
