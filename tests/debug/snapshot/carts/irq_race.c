/* A cartridge that keeps every part of the machine busy, for save-run-load-run comparisons:
 * VBlank, VCOUNT and timer interrupts through the BIOS, a scrolling tiled background and moving
 * sprites, a square channel retuned by a timer, direct sound fed by DMA from timer 0, SRAM
 * writes, keypad reads and a pseudo-random walk through EWRAM. */
#include <stdint.h>

#define REG16(a) (*(volatile uint16_t*)(a))
#define REG32(a) (*(volatile uint32_t*)(a))

#define DISPCNT REG16(0x04000000)
#define DISPSTAT REG16(0x04000004)
#define BG0CNT REG16(0x04000008)
#define BG0HOFS REG16(0x04000010)
#define BG0VOFS REG16(0x04000012)
#define SOUND1CNT_L REG16(0x04000060)
#define SOUND1CNT_H REG16(0x04000062)
#define SOUND1CNT_X REG16(0x04000064)
#define SOUNDCNT_L REG16(0x04000080)
#define SOUNDCNT_H REG16(0x04000082)
#define SOUNDCNT_X REG16(0x04000084)
#define FIFO_A_ADDR 0x040000A0u
#define DMA1SAD REG32(0x040000BC)
#define DMA1DAD REG32(0x040000C0)
#define DMA1CNT_H REG16(0x040000C6)
#define TM0CNT_L REG16(0x04000100)
#define TM0CNT_H REG16(0x04000102)
#define TM1CNT_L REG16(0x04000104)
#define TM1CNT_H REG16(0x04000106)
#define KEYINPUT REG16(0x04000130)
#define IE REG16(0x04000200)
#define IF REG16(0x04000202)
#define IME REG16(0x04000208)
#define HALTCNT (*(volatile uint8_t*)0x04000301)
#define IRQ_HANDLER (*(volatile uint32_t*)0x03007FFC)

#define PALETTE ((volatile uint16_t*)0x05000000)
#define OBJ_PALETTE ((volatile uint16_t*)0x05000200)
#define VRAM ((volatile uint16_t*)0x06000000)
#define OBJ_TILES ((volatile uint32_t*)0x06010000)
#define OAM ((volatile uint16_t*)0x07000000)
#define SRAM ((volatile uint8_t*)0x0E000000)

#define IRQ_VBLANK 0x0001
#define IRQ_VCOUNT 0x0004
#define IRQ_TIMER1 0x0010
#define DISPSTAT_VBLANK_IRQ 0x0008
#define DISPSTAT_VCOUNT_IRQ 0x0020
#define VCOUNT_LINE 100
#define SPRITES 8
#define WALK_WORDS 4096

static uint32_t walk[WALK_WORDS] __attribute__((section(".ewram")));
static int8_t wave[256] __attribute__((section(".ewram"), aligned(4)));

volatile uint32_t frames;
volatile uint32_t vcount_hits;
volatile uint32_t timer_hits;
static uint32_t lfsr = 0xACE1u;

static uint32_t next_random(void) {
  lfsr = (lfsr >> 1) ^ (-(lfsr & 1u) & 0xB400u);
  return lfsr;
}

void irq_handler(void) {
  const uint16_t raised = IF & IE;
  if (raised & IRQ_VBLANK) {
    ++frames;
    const uint16_t keys = (uint16_t)~KEYINPUT & 0x3FF;
    BG0HOFS = (uint16_t)(frames * 3 + keys);
    BG0VOFS = (uint16_t)(frames >> 1);
    for (int i = 0; i < SPRITES; ++i) {
      OAM[i * 4 + 0] = (uint16_t)((frames * (i + 1) + i * 17) & 0x7F);       /* y, 8x8 */
      OAM[i * 4 + 1] = (uint16_t)((frames * 2 + i * 29 + keys) & 0x1FF);    /* x */
      OAM[i * 4 + 2] = (uint16_t)(i & 3);                                     /* tile */
    }
    SRAM[frames & 0x7FFF] = (uint8_t)(frames ^ keys);
  }
  if (raised & IRQ_VCOUNT) {
    ++vcount_hits;
    PALETTE[0] = (uint16_t)(vcount_hits * 37);
  }
  if (raised & IRQ_TIMER1) {
    ++timer_hits;
    SOUND1CNT_X = (uint16_t)(0x8000 | ((timer_hits * 97) & 0x7FF));
  }
  IF = raised;
}

static void draw_scene(void) {
  for (int i = 1; i < 16; ++i) PALETTE[i] = (uint16_t)(i * 0x0842);
  for (int i = 1; i < 16; ++i) OBJ_PALETTE[i] = (uint16_t)(0x7FFF - i * 0x0421);
  for (int tile = 0; tile < 4; ++tile) {           /* BG tiles 0-3 at 0x06000000, 4 bpp */
    for (int row = 0; row < 16; ++row) VRAM[tile * 16 + row] = (uint16_t)((tile + 1) * 0x1111 + row);
  }
  for (int i = 0; i < 32 * 32; ++i) VRAM[0x4000 + i] = (uint16_t)(i % 4);  /* map at block 8 */
  for (int i = 0; i < 4 * 8; ++i) OBJ_TILES[i] = 0x12345678u * (uint32_t)(i + 1);
  BG0CNT = 8 << 8;                                 /* map base block 8, tiles block 0 */
  DISPCNT = 0x1100 | 0x0040;                       /* mode 0, BG0 and sprites, 1-D tiles */
}

static void start_sound(void) {
  for (int i = 0; i < 256; ++i) wave[i] = (int8_t)(i * 3);
  SOUNDCNT_X = 0x0080;
  SOUNDCNT_L = 0xFF77;
  SOUNDCNT_H = 0x0B06;                             /* PSG 100 %, FIFO A full, both sides, timer 0 */
  SOUND1CNT_L = 0x0047;
  SOUND1CNT_H = 0xF780;
  SOUND1CNT_X = 0x8400;
  DMA1SAD = (uint32_t)wave;
  DMA1DAD = FIFO_A_ADDR;
  DMA1CNT_H = 0xB640;                              /* on, FIFO timing, 32-bit, repeat, fixed dest */
  TM0CNT_L = 0xFC00;                               /* a sample every 1,024 cycles */
  TM0CNT_H = 0x0080;
  TM1CNT_L = 0xFF00;
  TM1CNT_H = 0x00C3;                               /* prescaler 1,024, interrupt */
}

int main(void) {
  draw_scene();
  start_sound();
  IRQ_HANDLER = (uint32_t)irq_handler;
  DISPSTAT = DISPSTAT_VBLANK_IRQ | DISPSTAT_VCOUNT_IRQ | (VCOUNT_LINE << 8);
  IE = IRQ_VBLANK | IRQ_VCOUNT | IRQ_TIMER1;
  IME = 1;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      const uint32_t r = next_random();
      walk[r % WALK_WORDS] += r ^ frames;
    }
    HALTCNT = 0;
  }
}
