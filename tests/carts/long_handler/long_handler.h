/* The long-handler cartridge's shapes and its result block at the start of EWRAM, shared by its C
 * and assembly and the tests that read it. Byte offsets of little-endian words. */
#ifndef LONG_HANDLER_H
#define LONG_HANDLER_H

/* The shape, chosen by the first SRAM byte, which the tests put into the save before the run (an
 * erased or absent save picks the first). */
#define LONG_HANDLER_SHAPE_AT 0
/* The VBlank handler works 1.1 frames in IRQ mode with interrupts masked. */
#define LONG_HANDLER_FLAT 0
/* The game's way: the VBlank handler masks VBlank, switches to System mode with interrupts on and
 * works 7.5 frames while timer interrupts nest into it, then goes back to IRQ mode and returns. */
#define LONG_HANDLER_NESTED 1
/* As nested, with an IntrWait for the timer and a Halt between three parts of its work. */
#define LONG_HANDLER_WAITS 2
/* As nested, 25 frames of work. */
#define LONG_HANDLER_MANY_FRAMES 3
#define LONG_HANDLER_SHAPES 4

#define LONG_HANDLER_RESULT 0x02000000
#define LH_DONE_AT 0          /* LH_DONE_MAGIC once the guest clock passed LH_DEADLINE_FRAMES */
#define LH_ROUTINES_AT 4      /* routines completed by then */
#define LH_TIMER_IRQS_AT 8    /* timer interrupts served by then */
#define LH_MAX_NEST_AT 12     /* the deepest the guest's interrupt handlers nested */
#define LH_ERRORS_AT 16       /* a routine's work or the interrupted code's registers found changed */
#define LH_SHAPE_AT 20        /* the shape that runs */
#define LH_LIVE_ROUTINES_AT 24 /* routines completed so far */
#define LH_LIVE_TIMER_AT 28   /* timer interrupts served so far */
#define LH_NEST_AT 32         /* handlers running now */
#define LH_ITERATIONS_AT 36   /* the work loop's iterations per part of a routine */
#define LH_BLOCK_BYTES 40

#define LH_DONE_MAGIC 0x474E4F4C /* "LONG" */

/* The counts are taken when the guest's own clock (timers 2 and 3 cascaded, 1,024 cycles a
 * count) first passes this frame after a routine or in the main loop: a point in guest time every
 * way of running the game reaches alike, and one a run of 600 frames passes with a whole routine
 * of the longest shape to spare. */
#define LH_DEADLINE_FRAMES 540
#define LH_CYCLES_PER_FRAME 280896
#define LH_CLOCK_SHIFT 10
#define LH_DEADLINE_COUNT ((LH_DEADLINE_FRAMES * LH_CYCLES_PER_FRAME) >> LH_CLOCK_SHIFT)

/* Work loop iterations per part of a routine, by shape: LH_CYCLES_PER_ITERATION cycles each, so a
 * routine works about 1.1, 7.5, 3 x 0.5 and 25 frames. */
#define LH_CYCLES_PER_ITERATION 6
#define LH_FLAT_ITERATIONS 51498 /* 1.1 x 280,896 / 6 */
#define LH_NESTED_ITERATIONS 351120 /* 7.5 x 280,896 / 6 */
#define LH_WAITS_ITERATIONS 23408 /* 0.5 x 280,896 / 6, three times */
#define LH_MANY_FRAMES_ITERATIONS 1170400 /* 25 x 280,896 / 6 */

#endif
