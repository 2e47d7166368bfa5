/* The status-reload cartridge's result block at the start of EWRAM, shared by its C and assembly
 * and the tests that read it. Byte offsets of little-endian words. */
#ifndef HANDLER_STATUS_RELOAD_H
#define HANDLER_STATUS_RELOAD_H

#define STATUS_RELOAD_RESULT 0x02000000
#define STATUS_RELOAD_DONE_AT 0       /* STATUS_RELOAD_MAGIC once main has waited its frames */
#define STATUS_RELOAD_HANDLED_AT 4    /* handler runs that got to their end */
#define STATUS_RELOAD_AFTER_CMP_AT 8  /* CPSR right after "cmp r0, r0" with Rd 15 */
#define STATUS_RELOAD_AFTER_TST_AT 12 /* CPSR right after "tst r0, r0" with Rd 15 */
#define STATUS_RELOAD_FRAMES_AT 16    /* frames main waited for */

#define STATUS_RELOAD_MAGIC 0x4C525453 /* "STRL" */
#define STATUS_RELOAD_FRAMES 30
/* What the handler puts in SPSR for the compares to reload: IRQ mode, I set, and N and V, flags
 * neither compare of a register with itself gives. */
#define STATUS_RELOAD_SPSR 0x90000092

#endif
