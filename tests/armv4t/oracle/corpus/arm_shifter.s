@ ARM barrel shifter: every shift form by immediate (the encoded amount 0 meaning LSR/ASR #32 and
@ RRX) and by register (amounts 0, 1, 31, 32, 33, 255 and 256, of which only the low byte
@ counts), its carry-out through MOVS and the logical ops, and shifted operands feeding the
@ arithmetic ops. Seed registers: r3 0x80000000, r4 0xFFFFFFFF, r5 0x12345678, r6 0x80000001,
@ r7 0x1F, r8 0x20, r9 0xFFFFFF00, r10 0x55AA55AA, r11 0xDEADBEEF.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    .irp rm, r3, r5, r6, r10
    .irp shift, "lsl #0", "lsl #1", "lsl #4", "lsl #31", "lsr #1", "lsr #4", "lsr #31", "lsr #32"
    CASES   movs r12, \rm, \shift
    .endr
    .irp shift, "asr #1", "asr #4", "asr #31", "asr #32", "ror #1", "ror #4", "ror #31", rrx
    CASES   movs r12, \rm, \shift
    .endr
    .endr

    @ Shift by register: r0 holds the amount (only its low byte counts).
    .irp amount, 0, 1, 4, 31, 32, 33, 255, 256, 0xFFFFFF20
    .irp kind, lsl, lsr, asr, ror
    BLOCK   "movs r12, r6, \kind r0 with r0=\amount [nzcv 0]", 0
    ldr     r0, =\amount
    movs    r12, r6, \kind r0
    END_BLOCK
    BLOCK   "movs r12, r10, \kind r0 with r0=\amount [nzcv 0xF]", 0xF
    ldr     r0, =\amount
    movs    r12, r10, \kind r0
    END_BLOCK
    .endr
    .endr

    @ The shifter's carry reaches C through the logical ops, never through the arithmetic ones.
    CASES   ands r12, r4, r6, lsr #1
    CASES   eors r12, r5, r3, lsl #1
    CASES   orrs r12, r0, r6, ror #1
    CASES   bics r12, r4, r10, asr #32
    CASES   mvns r12, r6, rrx
    CASES   tst r4, r3, lsl #1
    CASES   teq r5, r6, lsr #32
    CASES   ands r12, r4, r6, lsl r8
    CASES   orrs r12, r5, r6, asr r7
    CASES   tst r4, r6, ror r8
    CASES   adds r12, r5, r6, lsl #3
    CASES   adcs r12, r2, r6, lsr #1
    CASES   subs r12, r5, r3, asr #31
    CASES   sbcs r12, r4, r10, ror #8
    CASES   rsbs r12, r5, r6, rrx
    CASES   rscs r12, r11, r9, lsl #4
    CASES   cmp r6, r3, asr #32
    CASES   cmn r5, r6, lsl #31
    CASES   adds r12, r5, r11, lsl r7
    CASES   subs r12, r3, r6, lsr r8
    CASES   rsbs r12, r11, r10, asr r9
    CASES   add r12, r5, r6, ror r7
    CASES   sub r12, r5, r11, lsr #16

    b       finish
