/* SRAM layout of the busy-save cartridge, shared with the tests that read its save file. Every
 * field is little-endian; SRAM is on an 8-bit bus, so the cartridge moves it a byte at a time. */
#ifndef BUSY_SAVE_H
#define BUSY_SAVE_H

#define BUSY_SAVE_MAGIC 0x56415342u /* "BSAV" */
#define BUSY_SAVE_MAGIC_AT 0
#define BUSY_SAVE_STOP_AT 4    /* frame after which the game stops writing; 0: never stops */
#define BUSY_SAVE_BOOTS_AT 8   /* boots counted across runs */
#define BUSY_SAVE_FRAME_AT 12  /* frames since this boot when the image was written */
#define BUSY_SAVE_PATTERN_AT 16
#define BUSY_SAVE_PATTERN_BYTES 64 /* byte i = (boots * 7 + frame + i) & 0xFF */

#endif
