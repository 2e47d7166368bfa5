/* SRAM layout of the soft-reset cartridge, shared with the tests that set its options and read
 * its save. Every field is little-endian; SRAM is on an 8-bit bus, so the cartridge moves it a
 * byte at a time. Without the magic at boot the cartridge takes the default options, writes
 * them and starts counting from zero. */
#ifndef SOFT_RESET_H
#define SOFT_RESET_H

#define SOFT_RESET_MAGIC 0x54535253u /* "SRST" */
#define SOFT_RESET_MAGIC_AT 0
#define SOFT_RESET_OPTIONS_AT 4
#define SOFT_RESET_BOOTS_AT 8 /* boots since the magic was written: the first one and every reset */

/* Options. By default each boot polls VCOUNT for the next VBlank and calls SoftReset, and no
 * other BIOS call: nothing but the reset ever leaves the call before. */
#define SOFT_RESET_WAIT_IN_BIOS 0x1u       /* wait in VBlankIntrWait instead */
#define SOFT_RESET_CLEAR_FIRST 0x2u        /* RegisterRamReset (palette and OAM) before the reset */
#define SOFT_RESET_DEFAULT_OPTIONS 0x0u

#endif
