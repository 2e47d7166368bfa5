/* Starts one DMA channel with the settings found in the save (see hostile_dma.h), then
 * busy-waits on VCOUNT for every frame it sees and writes their count into SRAM, so the save shows
 * how far the game got and whether the image on disk is whole. A sound-FIFO transfer (start
 * timing 3 on channel 1 or 2) gets its FIFO as destination and a timer that overflows every
 * cycle, the most requests the FIFO can make. */
#include <stdint.h>

#include "hostile_dma.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG32(addr) (*(volatile uint32_t*)(addr))
#define DISPCNT REG16(0x04000000)
#define VCOUNT REG16(0x04000006)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)
#define DMA_BASE 0x040000B0u
#define DMA_STRIDE 12u
#define FIFO_A 0x040000A0u
#define FIFO_B 0x040000A4u
#define DCNT_FORCED_BLANK 0x0080
#define VBLANK_FIRST_LINE 160
#define SRAM ((volatile uint8_t*)0x0E000000)

#define DMA_TIMING_SHIFT 12
#define DMA_TIMING_MASK 3u
#define DMA_TIMING_SPECIAL 3u
#define SOUND_MASTER_ON 0x0080
#define SOUND_FIFOS_BOTH_SIDES_TIMER0 0x330C /* full volume, A and B on both sides, timer 0 */
#define TIMER_EVERY_CYCLE 0xFFFF
#define TIMER_ON 0x0080

/* The save-type probe looks for this text in the cartridge image, with room for a version
 * after it: the image is small enough that the tag could otherwise end it. */
const char hostile_dma_tag[32] __attribute__((aligned(4))) = "SRAM_V113";

static uint32_t sram_read32(uint32_t offset) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= (uint32_t)SRAM[offset + i] << (i * 8);
  return value;
}

static void sram_write32(uint32_t offset, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) SRAM[offset + i] = (uint8_t)(value >> (i * 8));
}

/* Any line of VBlank after any line outside it: a transfer that steals whole lines may leave the
 * processor running for only a few lines between its starts, never on line 160 itself. */
static void wait_for_vblank(void) {
  while (VCOUNT >= VBLANK_FIRST_LINE) {
  }
  while (VCOUNT < VBLANK_FIRST_LINE) {
  }
}

static void write_image(uint32_t frame) {
  for (uint32_t i = 0; i < HOSTILE_DMA_PATTERN_BYTES; ++i) SRAM[HOSTILE_DMA_PATTERN_AT + i] = (uint8_t)(frame + i);
  sram_write32(HOSTILE_DMA_FRAME_AT, frame);
}

int main(void) {
  DISPCNT = DCNT_FORCED_BLANK;
  const char tag = *(const volatile char*)hostile_dma_tag; /* keeps the tag in the image */
  const int known = tag == 'S' && sram_read32(HOSTILE_DMA_MAGIC_AT) == HOSTILE_DMA_MAGIC;
  const uint32_t channel = known ? sram_read32(HOSTILE_DMA_CHANNEL_AT) & 3u : HOSTILE_DMA_DEFAULT_CHANNEL;
  const uint32_t cnt_h = known ? sram_read32(HOSTILE_DMA_CNT_H_AT) & 0xFFFFu : HOSTILE_DMA_DEFAULT_CNT_H;
  const uint32_t cnt_l = known ? sram_read32(HOSTILE_DMA_CNT_L_AT) & 0xFFFFu : HOSTILE_DMA_DEFAULT_CNT_L;
  sram_write32(HOSTILE_DMA_MAGIC_AT, HOSTILE_DMA_MAGIC);
  sram_write32(HOSTILE_DMA_CHANNEL_AT, channel);
  sram_write32(HOSTILE_DMA_CNT_H_AT, cnt_h);
  sram_write32(HOSTILE_DMA_CNT_L_AT, cnt_l);
  write_image(0);

  uint32_t dest = HOSTILE_DMA_ADDRESS;
  const int sound = ((cnt_h >> DMA_TIMING_SHIFT) & DMA_TIMING_MASK) == DMA_TIMING_SPECIAL &&
                    (channel == 1u || channel == 2u);
  if (sound) {
    dest = channel == 1u ? FIFO_A : FIFO_B;
    SOUNDCNT_X = SOUND_MASTER_ON;
    SOUNDCNT_H = SOUND_FIFOS_BOTH_SIDES_TIMER0;
    TM0CNT_L = TIMER_EVERY_CYCLE;
    TM0CNT_H = TIMER_ON;
  }
  const uint32_t regs = DMA_BASE + channel * DMA_STRIDE;
  REG32(regs) = HOSTILE_DMA_ADDRESS;
  REG32(regs + 4) = dest;
  REG16(regs + 8) = (uint16_t)cnt_l;
  REG16(regs + 10) = (uint16_t)cnt_h;

  for (uint32_t frame = 1;; ++frame) {
    wait_for_vblank();
    write_image(frame);
  }
}
