/* Result block of the clock_read cartridge, shared by the cartridge and the test that reads it.
   Plain C so both compilers take it. */
#ifndef CLOCK_READ_LAYOUT_H
#define CLOCK_READ_LAYOUT_H

#define CLOCK_READ_RESULT_ADDRESS 0x02000000u
#define CLOCK_READ_DONE_MARKER 0x4B4C4344u /* "DCLK", written last */

/* Byte offsets inside the block. */
#define CLOCK_READ_DONE 0x00         /* u32: CLOCK_READ_DONE_MARKER once every field is filled */
#define CLOCK_READ_TAG_ADDRESS 0x04  /* u32: where the clock library's tag sits in the ROM */
#define CLOCK_READ_CONTROL 0x08      /* u8: the control register read back */
#define CLOCK_READ_STATUS_12H 0x09   /* u8: status register as the cartridge found it */
#define CLOCK_READ_DATETIME_12H 0x0A /* 7 bytes: year, month, day, weekday, hour, minute, second */
#define CLOCK_READ_TIME_12H 0x11     /* 3 bytes: hour, minute, second */
#define CLOCK_READ_STATUS_24H 0x14   /* u8: status register after selecting 24-hour mode */
#define CLOCK_READ_DATETIME_24H 0x15 /* 7 bytes */
#define CLOCK_READ_TIME_24H 0x1C     /* 3 bytes */
#define CLOCK_READ_SIZE 0x20

#define CLOCK_READ_DATETIME_BYTES 7
#define CLOCK_READ_TIME_BYTES 3

#endif
