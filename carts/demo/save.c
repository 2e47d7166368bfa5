/* The battery save: a boot counter in SRAM behind a magic word. SRAM is on an 8-bit bus, so it
 * is read and written one byte at a time. */
#include "demo_hw.h"

#define SAVE_MAGIC 0x56534D44u /* "DMSV" */
#define SAVE_MAGIC_AT 0
#define SAVE_COUNT_AT 4

/* The save-type probe looks for this text in the cartridge image. */
const char demo_save_tag[] __attribute__((aligned(4))) = "SRAM_V113";

static uint32_t sram_read32(uint32_t offset) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= (uint32_t)SRAM[offset + i] << (i * 8);
  return value;
}

static void sram_write32(uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) SRAM[offset + i] = (uint8_t)(value >> (i * 8));
}

uint32_t bump_boot_counter(void) {
  /* Touching the tag keeps it in the linked image. */
  const char tag = *(const volatile char*)demo_save_tag;
  uint32_t count = tag == 'S' && sram_read32(SAVE_MAGIC_AT) == SAVE_MAGIC ? sram_read32(SAVE_COUNT_AT) : 0;
  ++count;
  sram_write32(SAVE_MAGIC_AT, SAVE_MAGIC);
  sram_write32(SAVE_COUNT_AT, count);
  return count;
}
