/* What the tone cartridge plays and where it reports, shared with the tests that measure it. */
#ifndef TONE_CART_H
#define TONE_CART_H

#define TONE_FIFO_RATE 16384     /* direct-sound samples a second */
#define TONE_TABLE_ENTRIES 16    /* one sine period */
#define TONE_HZ 1024             /* TONE_FIFO_RATE / TONE_TABLE_ENTRIES */
#define TONE_AMPLITUDE 85        /* of 127: with the FIFO at full volume on both sides the
                                    mixer's peak is 85 * 192 = 16,320, about -6 dBFS */
#define TONE_OUTPUT_RATE 65536   /* SOUNDBIAS resolution 1 */

/* Written at 0x02000000 every frame. */
#define TONE_MAGIC 0x544F4E45u   /* "TONE" */
struct ToneResults {
  unsigned magic;
  unsigned frames;
};

#endif
