/* The handler kinds of the stuck-handler cartridge, chosen by the first SRAM byte, which the tests
 * put into its save before the run (an erased or absent save picks the first). */
#ifndef STUCK_HANDLER_H
#define STUCK_HANDLER_H

#define STUCK_HANDLER_KIND_AT 0
/* Acknowledges, then calls Halt for good: the BIOS runs the call with interrupts enabled, so each
 * wake-up enters the handler again, nested. */
#define STUCK_HANDLER_HALTS_IN_SWI 0u
/* Spins in IRQ mode with interrupts masked. */
#define STUCK_HANDLER_SPINS 1u
/* Writes HALTCNT in IRQ mode for good: every wake-up comes back to the halt, no interrupt is
 * ever taken again. */
#define STUCK_HANDLER_HALTS_MASKED 2u
#define STUCK_HANDLER_KINDS 3u

#endif
