@ ARM multiplies, 32- and 64-bit, plain and accumulating, with and without S, over operands
@ whose size changes the multiplier's early termination and whose products overflow. Seed
@ registers: r0 0, r1 1, r2 0x7FFFFFFF, r3 0x80000000, r4 0xFFFFFFFF, r5 0x12345678,
@ r6 0x80000001, r7 0x1F, r9 0xFFFFFF00, r12 0xFFFF, r14 0x87654321.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    .irp rm, r0, r1, r2, r3, r4, r5, r6
    .irp rs, r0, r1, r2, r4, r5, r7, r9, r12
    CASES   muls r8, \rm, \rs
    CASES   mlas r8, \rm, \rs, r14
    .endr
    .endr
    CASES   mul r8, r5, r6
    CASES   mla r8, r5, r6, r11

    @ RdLo r8, RdHi r10; the accumulating forms add to the seeds 0x20:0x55AA55AA.
    .irp rm, r0, r1, r2, r3, r4, r6
    .irp rs, r1, r2, r3, r4, r5, r9
    CASES   umulls r8, r10, \rm, \rs
    CASES   umlals r8, r10, \rm, \rs
    CASES   smulls r8, r10, \rm, \rs
    CASES   smlals r8, r10, \rm, \rs
    .endr
    .endr
    CASES   umull r8, r10, r5, r11
    CASES   umlal r8, r10, r5, r11
    CASES   smull r8, r10, r5, r11
    CASES   smlal r8, r10, r5, r11
    @ A zero 64-bit result sets Z only when both halves are zero.
    CASES   umulls r8, r10, r0, r5
    BLOCK   "smlals to a zero 64-bit sum", 0
    mvn     r8, #0
    mvn     r10, #0
    smlals  r8, r10, r1, r1
    END_BLOCK

    b       finish
