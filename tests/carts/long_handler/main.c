/* A game whose VBlank interrupt handler works for longer than a frame, in the shape its save
 * chooses (see long_handler.h), counting the routines it completes, the timer interrupts that
 * nest into them and the deepest nesting, in the result block at the start of EWRAM. */
#include <stdint.h>

#include "long_handler.h"

#define SRAM ((volatile uint8_t*)0x0E000000)

/* The save-type probe looks for this text in the cartridge image, with room after it. */
const char long_handler_tag[32] __attribute__((aligned(4))) = "SRAM_V113";

void lh_start(uint32_t shape) __attribute__((noreturn));

int main(void) {
  const char tag = *(const volatile char*)long_handler_tag; /* keeps the tag in the image */
  const uint32_t shape = tag == 'S' ? SRAM[LONG_HANDLER_SHAPE_AT] : 0u;
  lh_start(shape < LONG_HANDLER_SHAPES ? shape : LONG_HANDLER_FLAT);
}
