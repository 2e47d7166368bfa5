/* SRAM layout of the DMA cartridge, shared with the tests that write its settings and read its
 * save. Every field is little-endian; SRAM is on an 8-bit bus, so the cartridge moves it a byte
 * at a time. Without the magic at boot the cartridge takes the default settings and writes them. */
#ifndef HOSTILE_DMA_H
#define HOSTILE_DMA_H

#define HOSTILE_DMA_MAGIC 0x414D4448u /* "HDMA" */
#define HOSTILE_DMA_MAGIC_AT 0
#define HOSTILE_DMA_CHANNEL_AT 4 /* 0-3 */
#define HOSTILE_DMA_CNT_H_AT 8   /* control word written last, enable bit included */
#define HOSTILE_DMA_CNT_L_AT 12  /* unit count; 0 asks for the channel's largest */
#define HOSTILE_DMA_FRAME_AT 16  /* frames since boot when the image was written */
#define HOSTILE_DMA_PATTERN_AT 20
#define HOSTILE_DMA_PATTERN_BYTES 64 /* byte i = (frame + i) & 0xFF, written before the frame */

#define HOSTILE_DMA_DEFAULT_CHANNEL 3u
#define HOSTILE_DMA_DEFAULT_CNT_H 0xA200u /* enabled, HBlank start, repeat, 16-bit units */
#define HOSTILE_DMA_DEFAULT_CNT_L 0u
#define HOSTILE_DMA_ADDRESS 0x02000000u /* source and destination (a FIFO for sound transfers) */

#endif
