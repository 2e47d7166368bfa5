@ Thumb conditional branches against all sixteen flag settings, unconditional and backward
@ branches, BL with a BX LR return, and BX to ARM code and back.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    @ r8 collects one bit per condition whose branch is taken (bit n for condition code n); r9
    @ walks the bits. High-register ADD keeps the flags.
    .irp nzcv, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    THUMB_BLOCK "thumb conditional branches with nzcv \nzcv", \nzcv
    mov     r8, r0
    mov     r9, r1
    .irp cc, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le
    b\cc    1f
    b       2f
1:  add     r8, r9
2:  add     r9, r9
    .endr
    THUMB_END_BLOCK
    .endr

    THUMB_BLOCK "thumb backward loop", 0
    movs    r7, #4
    movs    r6, #0
1:  adds    r6, #5
    subs    r7, #1
    bne     1b
    b       2f
    movs    r6, #0
2:  THUMB_END_BLOCK

    THUMB_BLOCK "thumb bl and bx lr", 0
    bl      1f
    b       2f
1:  mov     r7, lr
    bx      lr
2:  THUMB_END_BLOCK

    THUMB_BLOCK "thumb bx to ARM and back", CF
    ldr     r0, =1f
    bx      r0
    .align  2
    .ltorg
    .arm
1:  movs    r7, #6
    adc     r7, r7, r7
    ldr     r1, =2f + 1
    bx      r1
    .ltorg
    .thumb
2:  THUMB_END_BLOCK

    b       finish
