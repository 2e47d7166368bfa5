/* Sound of the demo: a square-wave tone on channel 1 (a beep every second, a higher note while
 * A is held) and an 8-bit sample played through direct sound A, fed by DMA 1 on timer 0. */
#include "demo_hw.h"

#define SAMPLE_RATE 16384
#define CPU_HZ 16777216
#define TIMER_RELOAD (65536 - CPU_HZ / SAMPLE_RATE)
#define SAMPLE_BYTES 4096
#define SAMPLE_RESTART_FRAMES 12 /* 12 frames use about 3,300 samples: less than the buffer */
#define BEEP_FRAMES 60

/* SOUNDCNT_X / SOUNDCNT_L / SOUNDCNT_H */
#define SOUND_MASTER_ON 0x0080
#define PSG_FULL_VOLUME 0x0077       /* left and right master volume 7 */
#define PSG_CH1_BOTH 0x1100          /* channel 1 to the right and left outputs */
#define PSG_MIX_100 0x0002
#define DSA_FULL 0x0004
#define DSA_BOTH 0x0300
#define DSA_TIMER0 0x0000
#define DSA_RESET 0x0800
/* SOUND1CNT_H: duty 50 %, envelope from volume 15 down, step 2 */
#define CH1_DUTY_HALF 0x0080
#define CH1_ENVELOPE_DECAY 0xF200
/* SOUND1CNT_X */
#define CH1_RESTART 0x8000
#define CH1_RATE_LOW 1750   /* 131072 / (2048 - rate) Hz: about 440 Hz */
#define CH1_RATE_HIGH 1899  /* about 880 Hz */
/* DMA1CNT_H: destination fixed, repeat, 32-bit, started by the FIFO, enabled */
#define DMA_DEST_FIXED 0x0040
#define DMA_REPEAT 0x0200
#define DMA_32BIT 0x0400
#define DMA_START_FIFO 0x3000
#define DMA_ENABLE 0x8000
#define TIMER_ENABLE 0x0080
/* SOUNDBIAS: bias level 0x200, resolution 1 (8 bits at 65,536 samples per second), the rate
 * the host's audio output plays the game's sound at */
#define SOUNDBIAS_65536 0x4200

static int8_t sample[SAMPLE_BYTES] __attribute__((section(".ewram"), aligned(4)));

/* A falling chirp with a decaying envelope, drawn from a triangle wave. */
static void build_sample(void) {
  uint32_t phase = 0;
  for (uint32_t i = 0; i < SAMPLE_BYTES; ++i) {
    phase += 0x0C00 - i / 2;
    const int32_t tri = (int32_t)((phase >> 8) & 0xFF);
    const int32_t wave = tri < 128 ? tri * 2 - 128 : 383 - tri * 2;
    const int32_t envelope = (int32_t)(SAMPLE_BYTES - i) >> 5; /* 128 down to 0 */
    sample[i] = (int8_t)((wave * envelope) >> 7);
  }
}

static void start_sample(void) {
  DMA1CNT_H = 0;
  SOUNDCNT_H = PSG_MIX_100 | DSA_FULL | DSA_BOTH | DSA_TIMER0 | DSA_RESET;
  DMA1SAD = (uint32_t)sample;
  DMA1DAD = FIFO_A_ADDR;
  DMA1CNT_H = DMA_DEST_FIXED | DMA_REPEAT | DMA_32BIT | DMA_START_FIFO | DMA_ENABLE;
}

static void play_tone(uint16_t rate) {
  SOUND1CNT_L = 0x0008; /* sweep off */
  SOUND1CNT_H = CH1_DUTY_HALF | CH1_ENVELOPE_DECAY;
  SOUND1CNT_X = (uint16_t)(rate | CH1_RESTART);
}

void audio_init(void) {
  SOUNDCNT_X = SOUND_MASTER_ON;
  SOUNDBIAS = SOUNDBIAS_65536;
  SOUNDCNT_L = PSG_FULL_VOLUME | PSG_CH1_BOTH;
  build_sample();
  TM0CNT_L = (uint16_t)TIMER_RELOAD;
  TM0CNT_H = TIMER_ENABLE;
  start_sample();
}

void audio_frame(uint32_t frame, uint16_t keys) {
  if (frame % SAMPLE_RESTART_FRAMES == 0) start_sample();
  if (keys & KEY_A) {
    if (frame % 8 == 0) play_tone(CH1_RATE_HIGH);
  } else if (frame % BEEP_FRAMES == 0) {
    play_tone(CH1_RATE_LOW);
  }
}
