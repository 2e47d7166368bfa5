/* EEPROM layout of the EEPROM-save cartridge, shared with the tests that read its save file and
 * its result block. The chip is reached in blocks of 8 bytes; two blocks carry the save: the
 * first (header) and the chip's last (a pattern), so the file's size and its far end both show
 * which chip the game spoke to. Multi-byte fields are little-endian. */
#ifndef EEPROM_SAVE_H
#define EEPROM_SAVE_H

#define EEPROM_SAVE_BLOCK_BYTES 8

/* Block 0 */
#define EEPROM_SAVE_MAGIC 0x56504545u /* "EEPV" */
#define EEPROM_SAVE_MAGIC_AT 0
#define EEPROM_SAVE_BOOTS_AT 4      /* u8: boots counted across runs */
#define EEPROM_SAVE_VERDICT_AT 5    /* u8: what this boot found, below */
#define EEPROM_SAVE_GENERATION_AT 6 /* u16: rewrites of both blocks since this boot */

/* The last block: byte i = (boots * 31 + generation + i) & 0xFF (generation's low byte). */
#define EEPROM_SAVE_PATTERN_STEP 31u

/* Verdicts */
#define EEPROM_VERDICT_ERASED 0   /* the chip held no save: a first boot */
#define EEPROM_VERDICT_WHOLE 1    /* the previous run's save read back whole */
#define EEPROM_VERDICT_DAMAGED 2  /* a header without its matching pattern */
#define EEPROM_VERDICT_READBACK 3 /* a block written in this boot read back differently */

/* Result block in EWRAM, for tests that read memory rather than the save. */
#define EEPROM_RESULTS_ADDRESS 0x02000000u
#define EEPROM_RESULTS_MAGIC 0x52504545u /* "EEPR" */
struct EepromResults {
  unsigned int magic;
  unsigned int address_bits; /* 6: the 512-byte chip, 14: the 8 KiB chip */
  unsigned int boots;
  unsigned int verdict;
  unsigned int generation;
  unsigned int vblanks; /* counted by the interrupt handler */
};

#endif
