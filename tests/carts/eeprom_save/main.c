/* The EEPROM-save cartridge: a game that keeps its save in a serial EEPROM, spoken to as the
 * console's games do, by DMA 3 bit-streams to and from 0x0D000000. EEPROM_ADDRESS_BITS picks the
 * chip: 6 address bits for the 512-byte one, 14 for the 8 KiB one (two builds of this file).
 *
 * At boot it reads its save back and judges it (erased, whole, damaged), counts the boot, and
 * from then on rewrites both of its blocks once a frame with a new generation, reading each back.
 * What it found goes into the save itself and into a result block in EWRAM, so a test sees the
 * previous run's save through the game's own eyes. A short square-wave beep at boot and a VBlank
 * interrupt that the frame loop sleeps on (VBlankIntrWait) make it a small game of its own. */
#include <stdint.h>

#include "eeprom_save.h"

#ifndef EEPROM_ADDRESS_BITS
#error "EEPROM_ADDRESS_BITS must be 6 or 14"
#endif

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG32(addr) (*(volatile uint32_t*)(addr))

#define DISPCNT REG16(0x04000000)
#define DISPSTAT REG16(0x04000004)
#define SOUND1CNT_L REG16(0x04000060)
#define SOUND1CNT_H REG16(0x04000062)
#define SOUND1CNT_X REG16(0x04000064)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define DMA3SAD REG32(0x040000D4)
#define DMA3DAD REG32(0x040000D8)
#define DMA3CNT_L REG16(0x040000DC)
#define DMA3CNT_H REG16(0x040000DE)
#define IE REG16(0x04000200)
#define IF REG16(0x04000202)
#define IME REG16(0x04000208)
#define PALETTE ((volatile uint16_t*)0x05000000)
#define EEPROM_PORT 0x0D000000u
#define RESULTS ((volatile struct EepromResults*)EEPROM_RESULTS_ADDRESS)

/* Where the BIOS interrupt code finds the handler, and the flags VBlankIntrWait waits on. */
#define BIOS_IRQ_HANDLER REG32(0x03007FFC)
#define BIOS_IF REG16(0x03007FF8)

#define DCNT_MODE0 0x0000
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
#define DMA_ENABLE 0x8000 /* immediate start, 16-bit units, both addresses incrementing */

/* Sound: PSG channel 1 to both sides at full volume, a 440 Hz square of a quarter second. */
#define SOUND_MASTER_ON 0x0080
#define SOUND1_BOTH_SIDES_FULL 0x1177
#define PSG_FULL 0x0002
#define SOUND1_NO_SWEEP 0x0008
#define SOUND1_ENVELOPE_FULL_HALF_DUTY 0xF080
#define SOUND1_RATE_440HZ 1750 /* 131072 / (2048 - 1750) */
#define SOUND1_TIMED 0x4000
#define SOUND1_START 0x8000

#define BACKDROP_GREEN 0x03E0
#define BACKDROP_RED 0x001F

#define BLOCK_BITS (EEPROM_SAVE_BLOCK_BYTES * 8)
#define LAST_BLOCK ((1u << (EEPROM_ADDRESS_BITS == 6 ? 6 : 10)) - 1u) /* 63 or 1023 */
#define REQUEST_READ 3u  /* bits 1, 1 */
#define REQUEST_WRITE 2u /* bits 1, 0 */
#define REPLY_DUMMY_BITS 4
#define REPLY_BITS (REPLY_DUMMY_BITS + BLOCK_BITS)
#define WRITE_STREAM_BITS (2 + EEPROM_ADDRESS_BITS + BLOCK_BITS + 1)
#define READY_POLL_LIMIT 10000

/* The save-type probe looks for this text in the cartridge image, with room for a version after
 * it: the image is small enough that the tag could otherwise end it. */
const char eeprom_save_tag[32] __attribute__((aligned(4))) = "EEPROM_V124";

static uint16_t stream[WRITE_STREAM_BITS] __attribute__((aligned(4)));
static uint16_t reply[REPLY_BITS] __attribute__((aligned(4)));
static volatile uint32_t vblanks;

/* Entered from the BIOS interrupt code in ARM state: acknowledge, count, tell VBlankIntrWait. */
static void irq_handler(void) {
  const uint16_t fired = (uint16_t)(IE & IF);
  IF = fired;
  BIOS_IF = (uint16_t)(BIOS_IF | fired);
  if ((fired & IRQ_VBLANK) != 0) ++vblanks;
}

static void vblank_intr_wait(void) {
  __asm__ volatile("swi 0x050000" ::: "r0", "r1", "r2", "r3", "memory"); /* ARM-state comment field */
}

static void dma3_halfwords(const volatile void* source, volatile void* destination, uint32_t count) {
  DMA3SAD = (uint32_t)source;
  DMA3DAD = (uint32_t)destination;
  DMA3CNT_L = (uint16_t)count;
  DMA3CNT_H = DMA_ENABLE;
  while ((DMA3CNT_H & DMA_ENABLE) != 0) {
  }
}

/* Kind bits, then the block address most significant bit first; returns the next free slot. */
static uint32_t put_request(uint32_t kind, uint32_t block) {
  uint32_t n = 0;
  stream[n++] = (uint16_t)(kind >> 1);
  stream[n++] = (uint16_t)(kind & 1u);
  for (int bit = EEPROM_ADDRESS_BITS - 1; bit >= 0; --bit) stream[n++] = (uint16_t)((block >> bit) & 1u);
  return n;
}

static void read_block(uint32_t block, uint8_t out[EEPROM_SAVE_BLOCK_BYTES]) {
  uint32_t n = put_request(REQUEST_READ, block);
  stream[n++] = 0;
  dma3_halfwords(stream, (volatile void*)EEPROM_PORT, n);
  dma3_halfwords((const volatile void*)EEPROM_PORT, reply, REPLY_BITS);
  for (uint32_t k = 0; k < EEPROM_SAVE_BLOCK_BYTES; ++k) {
    uint8_t byte = 0;
    for (uint32_t b = 0; b < 8; ++b) byte = (uint8_t)((byte << 1) | (reply[REPLY_DUMMY_BITS + k * 8 + b] & 1u));
    out[k] = byte;
  }
}

/* True when the chip answered ready after the write. */
static int write_block(uint32_t block, const uint8_t data[EEPROM_SAVE_BLOCK_BYTES]) {
  uint32_t n = put_request(REQUEST_WRITE, block);
  for (uint32_t k = 0; k < EEPROM_SAVE_BLOCK_BYTES; ++k) {
    for (int b = 7; b >= 0; --b) stream[n++] = (uint16_t)((data[k] >> b) & 1u);
  }
  stream[n++] = 0;
  dma3_halfwords(stream, (volatile void*)EEPROM_PORT, n);
  for (uint32_t i = 0; i < READY_POLL_LIMIT; ++i) {
    if ((REG16(EEPROM_PORT) & 1u) != 0) return 1;
  }
  return 0;
}

static void make_header(uint8_t out[EEPROM_SAVE_BLOCK_BYTES], uint32_t boots, uint32_t verdict, uint32_t generation) {
  for (uint32_t i = 0; i < 4; ++i) out[EEPROM_SAVE_MAGIC_AT + i] = (uint8_t)(EEPROM_SAVE_MAGIC >> (8 * i));
  out[EEPROM_SAVE_BOOTS_AT] = (uint8_t)boots;
  out[EEPROM_SAVE_VERDICT_AT] = (uint8_t)verdict;
  out[EEPROM_SAVE_GENERATION_AT] = (uint8_t)generation;
  out[EEPROM_SAVE_GENERATION_AT + 1] = (uint8_t)(generation >> 8);
}

static void make_pattern(uint8_t out[EEPROM_SAVE_BLOCK_BYTES], uint32_t boots, uint32_t generation) {
  for (uint32_t i = 0; i < EEPROM_SAVE_BLOCK_BYTES; ++i) {
    out[i] = (uint8_t)(boots * EEPROM_SAVE_PATTERN_STEP + generation + i);
  }
}

static int same_block(const uint8_t* a, const uint8_t* b) {
  for (uint32_t i = 0; i < EEPROM_SAVE_BLOCK_BYTES; ++i) {
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

static uint32_t magic_of(const uint8_t* header) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= (uint32_t)header[EEPROM_SAVE_MAGIC_AT + i] << (8 * i);
  return value;
}

/* Writes both blocks and reads them back: false when the chip did not keep them. */
static int store(uint32_t boots, uint32_t verdict, uint32_t generation) {
  uint8_t header[EEPROM_SAVE_BLOCK_BYTES];
  uint8_t pattern[EEPROM_SAVE_BLOCK_BYTES];
  uint8_t back[EEPROM_SAVE_BLOCK_BYTES];
  make_header(header, boots, verdict, generation);
  make_pattern(pattern, boots, generation);
  if (!write_block(0, header) || !write_block(LAST_BLOCK, pattern)) return 0;
  read_block(0, back);
  if (!same_block(back, header)) return 0;
  read_block(LAST_BLOCK, back);
  return same_block(back, pattern);
}

static void beep(void) {
  SOUNDCNT_X = SOUND_MASTER_ON;
  SOUNDCNT_L = SOUND1_BOTH_SIDES_FULL;
  SOUNDCNT_H = PSG_FULL;
  SOUND1CNT_L = SOUND1_NO_SWEEP;
  SOUND1CNT_H = SOUND1_ENVELOPE_FULL_HALF_DUTY;
  SOUND1CNT_X = SOUND1_START | SOUND1_TIMED | SOUND1_RATE_440HZ;
}

int main(void) {
  const char tag = *(const volatile char*)eeprom_save_tag; /* keeps the tag in the image */
  DISPCNT = DCNT_MODE0;
  RESULTS->magic = 0;
  RESULTS->address_bits = EEPROM_ADDRESS_BITS;

  uint8_t header[EEPROM_SAVE_BLOCK_BYTES];
  uint8_t pattern[EEPROM_SAVE_BLOCK_BYTES];
  uint8_t expected[EEPROM_SAVE_BLOCK_BYTES];
  read_block(0, header);
  read_block(LAST_BLOCK, pattern);
  uint32_t boots = 0;
  uint32_t verdict = EEPROM_VERDICT_ERASED;
  if (tag == 'E' && magic_of(header) == EEPROM_SAVE_MAGIC) {
    boots = header[EEPROM_SAVE_BOOTS_AT];
    const uint32_t generation = header[EEPROM_SAVE_GENERATION_AT] | (uint32_t)header[EEPROM_SAVE_GENERATION_AT + 1] << 8;
    make_pattern(expected, boots, generation);
    verdict = same_block(pattern, expected) ? EEPROM_VERDICT_WHOLE : EEPROM_VERDICT_DAMAGED;
  }
  ++boots;

  beep();
  BIOS_IRQ_HANDLER = (uint32_t)irq_handler;
  DISPSTAT = DSTAT_VBLANK_IRQ;
  IE = IRQ_VBLANK;
  IME = 1;

  uint32_t generation = 0;
  if (!store(boots, verdict, generation)) verdict = EEPROM_VERDICT_READBACK;
  RESULTS->boots = boots;
  RESULTS->verdict = verdict;
  RESULTS->magic = EEPROM_RESULTS_MAGIC;
  for (;;) {
    PALETTE[0] = verdict == EEPROM_VERDICT_READBACK || verdict == EEPROM_VERDICT_DAMAGED ? BACKDROP_RED : BACKDROP_GREEN;
    vblank_intr_wait();
    RESULTS->vblanks = vblanks;
    ++generation;
    if (!store(boots, verdict, generation) && verdict != EEPROM_VERDICT_READBACK) {
      verdict = EEPROM_VERDICT_READBACK;
      store(boots, verdict, generation);
    }
    RESULTS->verdict = verdict;
    RESULTS->generation = generation;
  }
}
