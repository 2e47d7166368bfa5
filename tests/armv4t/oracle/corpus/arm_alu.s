@ ARM data processing: every opcode over pairs of edge values (zero, one, the largest and
@ smallest signed values, all ones), with register and rotated-immediate operands, flags set and
@ kept. Seed registers: r0 0, r1 1, r2 0x7FFFFFFF, r3 0x80000000, r4 0xFFFFFFFF, r5 0x12345678,
@ r6 0x80000001, r10 0x55AA55AA, r11 0xDEADBEEF.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    .irp op, adds, adcs, subs, sbcs, rsbs, rscs
    .irp rn, r0, r1, r2, r3, r4, r6
    .irp rm, r0, r1, r2, r3, r4, r6
    CASES   \op r7, \rn, \rm
    .endr
    .endr
    .endr

    .irp op, cmp, cmn
    .irp rn, r0, r1, r2, r3, r4, r6
    .irp rm, r0, r1, r2, r3, r4, r6
    CASES   \op \rn, \rm
    .endr
    .endr
    .endr

    @ Logical ops with an unshifted register: C and V stay as they were.
    .irp op, ands, eors, orrs, bics
    .irp rn, r0, r4, r5, r11
    .irp rm, r0, r3, r4, r10
    CASES   \op r7, \rn, \rm
    .endr
    .endr
    .endr
    .irp op, tst, teq
    .irp rn, r0, r4, r5, r11
    .irp rm, r0, r3, r4, r10
    CASES   \op \rn, \rm
    .endr
    .endr
    .endr
    .irp rm, r0, r3, r4, r10
    CASES   movs r7, \rm
    CASES   mvns r7, \rm
    .endr

    @ Without S nothing but the destination changes.
    .irp op, and, eor, sub, rsb, add, adc, sbc, rsc, orr, bic
    CASES   \op r7, r5, r11
    .endr
    CASES   mov r7, r6
    CASES   mvn r7, r6

    @ Rotated immediates: a non-zero rotation gives C = bit 31, an unrotated one keeps C.
    CASES   movs r7, #0x80000000
    CASES   movs r7, #0x000000FF
    CASES   movs r7, #0
    CASES   mvns r7, #0
    CASES   mvns r7, #0x3FC
    CASES   ands r7, r4, #0xF000000F
    CASES   ands r7, r5, #0x0000FF00
    CASES   orrs r7, r0, #0x3FC
    CASES   eors r7, r4, #0xFF000000
    CASES   bics r7, r4, #0xC0000000
    CASES   tst r3, #0x80000000
    CASES   tst r5, #0x0F000000
    CASES   teq r4, #0xFF000000
    CASES   teq r0, #0
    CASES   adds r7, r2, #1
    CASES   adds r7, r4, #1
    CASES   adcs r7, r4, #0
    CASES   subs r7, r0, #1
    CASES   subs r7, r3, #1
    CASES   sbcs r7, r1, #1
    CASES   rsbs r7, r1, #0
    CASES   rsbs r7, r3, #0
    CASES   rscs r7, r5, #0xFF
    CASES   cmp r3, #1
    CASES   cmp r1, #1
    CASES   cmn r4, #1
    CASES   cmn r2, #1
    CASES   add r7, r5, #0xFF000000

    @ R15 as an operand reads as the instruction's address + 8.
    CASES   add r7, pc, #0
    CASES   sub r7, pc, #4
    CASES   mov r7, pc
    CASES   add r7, r1, pc
    CASES   adds r7, pc, r4

    @ Destination equal to an operand.
    CASES   adds r5, r5, r5
    CASES   rsbs r6, r6, #0
    CASES   sbcs r4, r4, r4

    b       finish
