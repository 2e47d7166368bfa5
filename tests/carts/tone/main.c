/* The tone cartridge: a sine of TONE_TABLE_ENTRIES samples repeated through direct sound A,
 * fed by DMA 1 on timer 0. Every DMA request moves four words, exactly one period, so the
 * source always stands at a period boundary; restarting it at the buffer's start once a frame
 * keeps the wave continuous while the buffer stays short. Between frames the cartridge sleeps in
 * VBlankIntrWait, so a machine running it spends its time on the sound, not on polling. */
#include <stdint.h>

#include "tone.h"

#define REG16(addr) (*(volatile uint16_t*)(addr))
#define REG32(addr) (*(volatile uint32_t*)(addr))

#define DISPSTAT REG16(0x04000004)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define SOUNDBIAS REG16(0x04000088)
#define FIFO_A_ADDR 0x040000A0u
#define DMA1SAD REG32(0x040000BC)
#define DMA1DAD REG32(0x040000C0)
#define DMA1CNT_H REG16(0x040000C6)
#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)
#define IE REG16(0x04000200)
#define IF REG16(0x04000202)
#define IME REG16(0x04000208)
#define RESULTS ((volatile struct ToneResults*)0x02000000)
/* Where the BIOS interrupt code finds the handler, and the flags VBlankIntrWait waits on. */
#define BIOS_IRQ_HANDLER REG32(0x03007FFC)
#define BIOS_IF REG16(0x03007FF8)

#define CPU_HZ 16777216
#define TIMER_RELOAD (65536 - CPU_HZ / TONE_FIFO_RATE)
#define DSTAT_VBLANK_IRQ 0x0008
#define IRQ_VBLANK 0x0001
/* SOUNDCNT_X, SOUNDCNT_H */
#define SOUND_MASTER_ON 0x0080
#define DSA_FULL 0x0004
#define DSA_BOTH 0x0300
#define DSA_TIMER0 0x0000
#define DSA_RESET 0x0800
#define PSG_OFF 0x0003
/* SOUNDBIAS: bias level 0x200, resolution 1 (8 bits at 65,536 Hz) */
#define SOUNDBIAS_65536 0x4200
/* DMA1CNT_H: destination fixed, repeat, 32-bit, started by the FIFO, enabled */
#define DMA_DEST_FIXED 0x0040
#define DMA_REPEAT 0x0200
#define DMA_32BIT 0x0400
#define DMA_START_FIFO 0x3000
#define DMA_ENABLE 0x8000
#define TIMER_ENABLE 0x0080

#define BUFFER_PERIODS 64 /* 1,024 bytes: nearly four frames of samples */

/* round(TONE_AMPLITUDE * sin(2 pi k / 16)) */
static const int8_t kSine[TONE_TABLE_ENTRIES] = {
    0, 33, 60, 79, 85, 79, 60, 33, 0, -33, -60, -79, -85, -79, -60, -33,
};

static int8_t buffer[BUFFER_PERIODS * TONE_TABLE_ENTRIES] __attribute__((section(".ewram"), aligned(4)));

static void restart_dma(void) {
  DMA1CNT_H = 0;
  DMA1SAD = (uint32_t)buffer;
  DMA1DAD = FIFO_A_ADDR;
  DMA1CNT_H = DMA_DEST_FIXED | DMA_REPEAT | DMA_32BIT | DMA_START_FIFO | DMA_ENABLE;
}

/* Entered from the BIOS interrupt code in ARM state: acknowledge, and tell VBlankIntrWait. */
static void tone_irq(void) {
  const uint16_t fired = (uint16_t)(IE & IF);
  IF = fired;
  BIOS_IF = (uint16_t)(BIOS_IF | fired);
}

static void vblank_intr_wait(void) {
  __asm__ volatile("swi 0x050000" ::: "r0", "r1", "r2", "r3", "memory"); /* ARM-state comment field */
}

int main(void) {
  for (uint32_t i = 0; i < sizeof buffer; ++i) buffer[i] = kSine[i % TONE_TABLE_ENTRIES];
  RESULTS->magic = TONE_MAGIC;
  RESULTS->frames = 0;

  SOUNDCNT_X = SOUND_MASTER_ON;
  SOUNDBIAS = SOUNDBIAS_65536;
  SOUNDCNT_L = 0;
  SOUNDCNT_H = PSG_OFF | DSA_FULL | DSA_BOTH | DSA_TIMER0 | DSA_RESET;
  TM0CNT_L = (uint16_t)TIMER_RELOAD;
  TM0CNT_H = TIMER_ENABLE;
  restart_dma();

  BIOS_IRQ_HANDLER = (uint32_t)tone_irq;
  DISPSTAT = DSTAT_VBLANK_IRQ;
  IE = IRQ_VBLANK;
  IME = 1;
  for (uint32_t frame = 1;; ++frame) {
    vblank_intr_wait();
    restart_dma();
    RESULTS->frames = frame;
  }
}
