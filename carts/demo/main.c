/* The demo cartridge: the program's default game. A bitmap title for two seconds (START skips
 * it), then a scrolling tiled background with moving sprites, a D-pad controlled ball, a beep,
 * a direct-sound sample, and a boot counter kept in SRAM and shown as a row of lit tiles. Every
 * frame waits for VBlank through the BIOS and records its state for tests in EWRAM. */
#include "demo_hw.h"

#define TITLE_FRAMES 120

static inline void vblank_intr_wait(void) {
#if defined(__thumb__)
  __asm__ volatile("swi 0x05" ::: "r0", "r1", "r2", "r3", "memory");
#else
  __asm__ volatile("swi 0x050000" ::: "r0", "r1", "r2", "r3", "memory");
#endif
}

static uint16_t read_keys(void) { return (uint16_t)(~KEYINPUT & KEY_MASK); }

static void enable_vblank_interrupt(void) {
  BIOS_IRQ_HANDLER = (uint32_t)demo_irq_handler;
  DISPSTAT = DSTAT_VBLANK_IRQ;
  IE = IRQ_VBLANK;
  IME = 1;
}

int main(void) {
  volatile struct DemoResults* results = DEMO_RESULTS;
  results->magic = DEMO_MAGIC;
  results->frames = 0;
  results->scene = 0;
  results->boots = bump_boot_counter();

  draw_title_bitmap();
  audio_init();
  enable_vblank_interrupt();

  uint32_t frame = 0;
  uint32_t scene = 0;
  for (;;) {
    vblank_intr_wait();
    ++frame;
    const uint16_t keys = read_keys();
    if (scene == 0 && (frame >= TITLE_FRAMES || (keys & KEY_START))) {
      scene = 1;
      setup_tiled_scene();
      show_counter(results->boots);
    }
    if (scene == 1) update_tiled_scene(frame, keys);
    audio_frame(frame, keys);
    results->frames = frame;
    results->keys = keys;
    results->scene = scene;
    results->vblanks = demo_vblank_count;
  }
}
