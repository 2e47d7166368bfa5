/* The key logger: once per frame (after the BIOS's VBlankIntrWait) it reads KEYINPUT and, when
 * the value differs from the last one logged, appends a record to SRAM.
 *
 * SRAM layout (bytes, little-endian; SRAM sits on an 8-bit bus):
 *   0..3   magic "KLOG"
 *   4..7   record count
 *   8..    records of 8 bytes: frame (u32), KEYINPUT (u16), zero (u16)
 * The first record is the state at frame 0. */
#include <stdint.h>

#define REG_DISPCNT (*(volatile uint16_t*)0x04000000)
#define REG_DISPSTAT (*(volatile uint16_t*)0x04000004)
#define REG_IE (*(volatile uint16_t*)0x04000200)
#define REG_IF (*(volatile uint16_t*)0x04000202)
#define REG_IME (*(volatile uint16_t*)0x04000208)
#define REG_KEYINPUT (*(volatile uint16_t*)0x04000130)
#define PALETTE ((volatile uint16_t*)0x05000000)
#define SRAM ((volatile uint8_t*)0x0E000000)

#define BIOS_IRQ_FLAGS (*(volatile uint16_t*)0x03007FF8)
#define BIOS_IRQ_HANDLER (*(volatile uint32_t*)0x03007FFC)
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
#define LOG_MAGIC 0x474F4C4Bu /* "KLOG" */
#define LOG_COUNT_AT 4
#define LOG_RECORDS_AT 8
#define LOG_RECORD_BYTES 8
#define LOG_MAX_RECORDS 4000
#define BACKDROP_GREEN 0x03E0

/* The save-type probe looks for this text in the cartridge image. */
const char keylog_save_tag[64] __attribute__((aligned(4))) = "SRAM_V113";  /* room for the scan window */

static void sram_write(uint32_t offset, uint32_t value, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) SRAM[offset + i] = (uint8_t)(value >> (i * 8));
}

/* Entered from the BIOS's interrupt code in ARM state; returns to it through LR. Acknowledges
 * what fired and reports it where VBlankIntrWait looks. */
static void irq_handler(void) {
  const uint16_t fired = REG_IE & REG_IF;
  REG_IF = fired;
  BIOS_IRQ_FLAGS |= fired;
}

static void wait_vblank_start(void) {
  __asm__ volatile("swi 0x50000" ::: "r0", "r1", "r2", "r3", "memory"); /* VBlankIntrWait, ARM state */
}

int main(void) {
  const char tag = *(const volatile char*)keylog_save_tag;
  REG_DISPCNT = 0;
  BIOS_IRQ_HANDLER = (uint32_t)irq_handler;
  REG_DISPSTAT = DSTAT_VBLANK_IRQ;
  REG_IE = IRQ_VBLANK;
  REG_IME = 1;
  PALETTE[0] = tag == 'S' ? BACKDROP_GREEN : 0;
  sram_write(0, LOG_MAGIC, 4);
  sram_write(LOG_COUNT_AT, 0, 4);
  uint32_t count = 0;
  uint32_t last = 0xFFFFFFFFu;
  for (uint32_t frame = 0;; ++frame) {
    const uint32_t keys = REG_KEYINPUT & 0x3FF;
    if (keys != last && count < LOG_MAX_RECORDS) {
      const uint32_t at = LOG_RECORDS_AT + count * LOG_RECORD_BYTES;
      sram_write(at, frame, 4);
      sram_write(at + 4, keys, 4);
      ++count;
      sram_write(LOG_COUNT_AT, count, 4);
      last = keys;
    }
    wait_vblank_start();
  }
}
