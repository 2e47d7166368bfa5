/* Hardware rules a game relies on, checked from the guest's side: halt wake-up with IME clear,
   halting through a 16-bit store, DISPSTAT's VBlank flag, byte stores that start timers and
   DMA, immediate DMA with the repeat bit, the VRAM mirror, byte stores to video memory, the
   empty save window and our BIOS's copy calls. Then a mode-4 screen with a sprite, drawn
   without touching the affine registers, and a final `b .` in EWRAM that never returns while
   the VBlank interrupt counts frames and fades the screen to black after FIDELITY_FADE_FRAME. */
#include "fidelity.h"

#define RESULT ((volatile struct FidelityResult*)0x02000000u)

#define REG8(offset) (*(volatile uint8_t*)(0x04000000u + (offset)))
#define REG16(offset) (*(volatile uint16_t*)(0x04000000u + (offset)))
#define REG32(offset) (*(volatile uint32_t*)(0x04000000u + (offset)))
#define DISPCNT REG16(0x000)
#define DISPSTAT REG16(0x004)
#define VCOUNT REG16(0x006)
#define BLDCNT REG16(0x050)
#define BLDY REG16(0x054)
#define DMA3SAD REG32(0x0D4)
#define DMA3DAD REG32(0x0D8)
#define DMA3CNT_L REG16(0x0DC)
#define DMA3CNT_H REG16(0x0DE)
#define DMA3CNT_H_HIGH_BYTE REG8(0x0DF)
#define TM0CNT_L REG16(0x100)
#define TM0CNT_H REG16(0x102)
#define TM0CNT_H_LOW_BYTE REG8(0x102)
#define IE REG16(0x200)
#define IF REG16(0x202)
#define IME REG16(0x208)
#define POSTFLG_HALFWORD REG16(0x300)
#define HALTCNT REG8(0x301)

#define MEM8(a) (*(volatile uint8_t*)(a))
#define MEM16(a) (*(volatile uint16_t*)(a))
#define MEM32(a) (*(volatile uint32_t*)(a))

#define PALETTE 0x05000000u
#define VRAM 0x06000000u
#define OAM 0x07000000u
#define SAVE_WINDOW 0x0E000000u
#define SCRATCH 0x02001000u
#define FINAL_LOOP 0x02002000u
#define ARM_BRANCH_TO_SELF 0xEAFFFFFEu
#define BIOS_IRQ_FLAGS (*(volatile uint16_t*)0x03007FF8u)
#define IRQ_HANDLER (*(void (*volatile*)(void))0x03007FFCu)

#define DISPSTAT_VBLANK_FLAG 1u
#define DISPSTAT_VBLANK_IRQ (1u << 3)
#define IRQ_VBLANK 1u
#define DMA_ENABLE 0x8000u
#define DMA_REPEAT 0x0200u
#define DMA_WIDE 0x0400u
#define TIMER_ENABLE 0x80u
#define FIRST_VBLANK_LINE 160u
#define LAST_VBLANK_FLAG_LINE 226u
#define LAST_LINE 227u

static uint32_t failures;

static void check(int ok, uint32_t bit) {
  if (!ok) failures |= bit;
}

static void wait_line(uint32_t line) {
  while (VCOUNT != line) {
  }
}

/* Halts through `halt` with IME clear and VBlank in IE: the CPU must sleep until line 160 and
   then run on, with the interrupt left pending in IF. */
static int halts_until_vblank(void (*halt)(void)) {
  wait_line(0);
  IF = IRQ_VBLANK;
  halt();
  const uint32_t line = VCOUNT;
  const int pending = (IF & IRQ_VBLANK) != 0;
  IF = IRQ_VBLANK;
  return pending && line >= FIRST_VBLANK_LINE;
}
static void halt_by_byte(void) { HALTCNT = 0; }
static void halt_by_halfword(void) { POSTFLG_HALFWORD = 0x0001; }

static void check_halts(void) {
  IME = 0;
  DISPSTAT = DISPSTAT_VBLANK_IRQ;
  IE = IRQ_VBLANK;
  check(halts_until_vblank(halt_by_byte), kHaltByteImeOff);
  check(halts_until_vblank(halt_by_halfword), kHaltHalfwordImeOff);
  IE = 0;
}

static void check_dispstat(void) {
  wait_line(LAST_VBLANK_FLAG_LINE);
  const int set = (DISPSTAT & DISPSTAT_VBLANK_FLAG) != 0;
  wait_line(LAST_LINE);
  const int clear = (DISPSTAT & DISPSTAT_VBLANK_FLAG) == 0;
  check(set && clear, kDispstatVblankFlag);
}

static void check_timer_byte_start(void) {
  TM0CNT_H = 0;
  TM0CNT_L = 0;
  TM0CNT_H_LOW_BYTE = TIMER_ENABLE;
  for (volatile int i = 0; i < 50; ++i) {
  }
  check(TM0CNT_L != 0, kTimerByteStart);
  TM0CNT_H = 0;
}

static void dma3(uint32_t source, uint32_t dest, uint16_t count) {
  DMA3SAD = source;
  DMA3DAD = dest;
  DMA3CNT_L = count;
}

static void check_dma(void) {
  for (uint32_t i = 0; i < 4; ++i) MEM32(SCRATCH + 4 * i) = 0xA0000000u + i;
  dma3(SCRATCH, SCRATCH + 0x100, 4);
  DMA3CNT_H_HIGH_BYTE = (uint8_t)((DMA_ENABLE | DMA_WIDE) >> 8);
  check(MEM32(SCRATCH + 0x10C) == 0xA0000003u, kDmaByteStart);

  dma3(SCRATCH, SCRATCH + 0x200, 1);
  DMA3CNT_H = DMA_ENABLE | DMA_REPEAT | DMA_WIDE;
  const int stopped = (DMA3CNT_H & DMA_ENABLE) == 0;
  MEM32(SCRATCH) = 0x5EC0ADu;
  DMA3CNT_H = DMA_ENABLE | DMA_REPEAT | DMA_WIDE;
  check(stopped && MEM32(SCRATCH + 0x200) == 0x5EC0ADu, kDmaImmediateRepeat);
  DMA3CNT_H = 0;
}

static void check_vram_rules(void) {
  DISPCNT = 0; /* a tiled mode: sprite tiles from 0x10000 */
  MEM16(VRAM + 0x18000) = 0x1234;
  MEM32(VRAM + 0x11000) = 0xCAFEF00Du;
  check(MEM16(VRAM + 0x10000) == 0x1234 && MEM32(VRAM + 0x19000) == 0xCAFEF00Du && MEM8(VRAM + 0x19003) == 0xCA,
        kVramMirrorCpu);

  MEM32(SCRATCH) = 0x600DCAFEu;
  dma3(SCRATCH, VRAM + 0x1C000, 1);
  DMA3CNT_H = DMA_ENABLE | DMA_WIDE;
  check(MEM32(VRAM + 0x14000) == 0x600DCAFEu, kVramMirrorDma);

  MEM32(PALETTE + 0x3FC) = 0x11111111u;
  MEM8(PALETTE + 0x3FD) = 0xAB;
  check(MEM32(PALETTE + 0x3FC) == 0x1111ABABu, kPaletteByteWrite);

  MEM32(VRAM + 0x8000) = 0x11111111u;
  MEM8(VRAM + 0x8001) = 0xAB;
  MEM32(VRAM + 0x10000) = 0x11111111u;
  MEM8(VRAM + 0x10001) = 0xAB;
  check(MEM32(VRAM + 0x8000) == 0x1111ABABu && MEM32(VRAM + 0x10000) == 0x11111111u, kVramByteWrite);

  MEM32(OAM + 0x3F8) = 0x11111111u;
  MEM8(OAM + 0x3F9) = 0xAB;
  check(MEM32(OAM + 0x3F8) == 0x11111111u, kOamByteWrite);
  MEM32(OAM + 0x3F8) = 0;
}

static void check_save_window(void) { check(MEM8(SAVE_WINDOW) == 0xFF, kSaveWindowNoChip); }

static void bios_copy(uint32_t call, uint32_t source, uint32_t dest, uint32_t control) {
  register uint32_t r0 __asm__("r0") = source;
  register uint32_t r1 __asm__("r1") = dest;
  register uint32_t r2 __asm__("r2") = control;
  if (call == 0x0B) {
    __asm__ volatile("swi 0x0B0000" : "+r"(r0), "+r"(r1), "+r"(r2) : : "r3", "r12", "lr", "memory");
  } else {
    __asm__ volatile("swi 0x0C0000" : "+r"(r0), "+r"(r1), "+r"(r2) : : "r3", "r12", "lr", "memory");
  }
}

static void check_copy_calls(void) {
  for (uint32_t i = 0; i < 16; ++i) {
    MEM32(SCRATCH + 4 * i) = 0xC0DE0000u + i;
    MEM32(SCRATCH + 0x100 + 4 * i) = 0;
  }
  bios_copy(0x0C, SCRATCH, SCRATCH + 0x100, 1); /* one word asked: a block of eight moved */
  check(MEM32(SCRATCH + 0x11C) == 0xC0DE0007u && MEM32(SCRATCH + 0x120) == 0, kCpuFastSetBlocks);
  bios_copy(0x0B, SCRATCH + 6, SCRATCH + 0x183, (1u << 26) | 1u); /* words: both aligned down */
  check(MEM32(SCRATCH + 0x180) == 0xC0DE0001u, kCpuSetAlignment);
}

/* Mode 4 with BG2 and one sprite; BG2PA..BG2PD keep their power-on values. */
static void draw_screen(void) {
  MEM16(PALETTE) = 0x2800;           /* backdrop and texel 0: dark blue */
  MEM16(PALETTE + 2) = 0x7FFF;       /* texel 1: white */
  MEM16(PALETTE + 0x200 + 2) = 0x001F; /* sprite colour 1: red */
  for (uint32_t y = 0; y < 160; ++y) {
    for (uint32_t x = 0; x < 240; x += 2) {
      /* Blocky "letters": 6 x 8 cells with a 1-texel gap, every other cell filled. */
      const uint32_t cell = (x / 6 + y / 8) & 1u;
      const uint16_t texel = (x % 6 < 4 && y % 8 < 6 && cell) ? 1u : 0u;
      MEM16(VRAM + y * 240 + x) = (uint16_t)(texel | (texel << 8));
    }
  }
  for (uint32_t i = 0; i < 32; i += 4) MEM32(VRAM + 0x14000 + i) = 0x11111111u; /* tile 512 */
  for (uint32_t n = 1; n < 128; ++n) MEM16(OAM + 8 * n) = 0x0200; /* hidden */
  MEM16(OAM + 0) = 40;          /* y 40, square, 16 colours */
  MEM16(OAM + 2) = 100;         /* x 100, 8 x 8 */
  MEM16(OAM + 4) = 512;         /* tile 512 */
  DISPCNT = 4 | 0x0400 | 0x1000 | 0x0040; /* mode 4, BG2, sprites, 1D sprite tiles */
}

/* The frames go by in the VBlank interrupt while the main program sits in its final loop. */
static void irq_handler(void) {
  const uint16_t raised = IE & IF;
  IF = raised;
  BIOS_IRQ_FLAGS |= raised;
  if (raised & IRQ_VBLANK) {
    const uint32_t frames = RESULT->loop_frames + 1u;
    RESULT->loop_frames = frames;
    if (frames == FIDELITY_FADE_FRAME) {
      BLDCNT = 0x00FF; /* every layer a first target, darken */
      BLDY = 16;
    }
  }
}

/* The program's last instruction, `b .`, placed in EWRAM where no translation reaches: the
   interpreter bridge runs it for good while interrupts, frames and the frame limit go on. */
static void final_loop(void) {
  MEM32(FINAL_LOOP) = ARM_BRANCH_TO_SELF;
  IRQ_HANDLER = irq_handler;
  DISPSTAT = DISPSTAT_VBLANK_IRQ;
  IF = 0xFFFF;
  IE = IRQ_VBLANK;
  IME = 1;
  __asm__ volatile("bx %0" : : "r"(FINAL_LOOP) : "memory");
}

int main(void) {
  check_halts();
  check_dispstat();
  check_timer_byte_start();
  check_dma();
  check_vram_rules();
  check_save_window();
  check_copy_calls();
  draw_screen();
  RESULT->failures = failures;
  RESULT->loop_frames = 0;
  RESULT->magic = FIDELITY_MAGIC;
  final_loop();
  return 0;
}
