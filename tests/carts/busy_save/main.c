/* Busy-waits on VCOUNT for every frame, with interrupts off and no Halt, so translated code
 * hands control back to the run loop only when a frame-present hook asks it to. Each frame it
 * rewrites a header and a pattern in SRAM that changes with the frame, so any one saved image
 * shows when it was taken and whether it is whole. The stop frame comes from the save itself:
 * a test can have the game fall silent after a known number of frames. */
#include <stdint.h>

#include "busy_save.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define DISPCNT REG16(0x04000000)
#define VCOUNT REG16(0x04000006)
#define DCNT_FORCED_BLANK 0x0080
#define VBLANK_FIRST_LINE 160
#define SRAM ((volatile uint8_t*)0x0E000000)

/* The save-type probe looks for this text in the cartridge image, with room for a version
 * after it: the image is small enough that the tag could otherwise end it. */
const char busy_save_tag[32] __attribute__((aligned(4))) = "SRAM_V113";

static uint32_t sram_read32(uint32_t offset) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= (uint32_t)SRAM[offset + i] << (i * 8);
  return value;
}

static void sram_write32(uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) SRAM[offset + i] = (uint8_t)(value >> (i * 8));
}

static void wait_for_vblank(void) {
  while (VCOUNT == VBLANK_FIRST_LINE) {
  }
  while (VCOUNT != VBLANK_FIRST_LINE) {
  }
}

static void write_image(uint32_t boots, uint32_t frame) {
  sram_write32(BUSY_SAVE_FRAME_AT, frame);
  for (uint32_t i = 0; i < BUSY_SAVE_PATTERN_BYTES; ++i) {
    SRAM[BUSY_SAVE_PATTERN_AT + i] = (uint8_t)(boots * 7u + frame + i);
  }
}

int main(void) {
  DISPCNT = DCNT_FORCED_BLANK;
  const char tag = *(const volatile char*)busy_save_tag; /* keeps the tag in the image */
  const int known = tag == 'S' && sram_read32(BUSY_SAVE_MAGIC_AT) == BUSY_SAVE_MAGIC;
  const uint32_t stop = known ? sram_read32(BUSY_SAVE_STOP_AT) : 0;
  const uint32_t boots = (known ? sram_read32(BUSY_SAVE_BOOTS_AT) : 0) + 1;
  sram_write32(BUSY_SAVE_MAGIC_AT, BUSY_SAVE_MAGIC);
  sram_write32(BUSY_SAVE_STOP_AT, stop);
  sram_write32(BUSY_SAVE_BOOTS_AT, boots);
  write_image(boots, 0);
  for (uint32_t frame = 1;; ++frame) {
    wait_for_vblank();
    if (stop == 0 || frame <= stop) write_image(boots, frame);
  }
}
