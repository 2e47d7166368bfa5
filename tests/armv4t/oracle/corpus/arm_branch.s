@ ARM conditions and control flow: each condition code against all sixteen flag settings,
@ forward and backward branches, BL and returns through MOV PC and BX, a PC-relative jump
@ table, and a BX into Thumb and back.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    @ r7 collects one bit per condition that passes (bit n for condition code n).
    .irp nzcv, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    BLOCK   "conditions with nzcv \nzcv", \nzcv
    mov     r7, #0
    orreq   r7, r7, #1 << 0
    orrne   r7, r7, #1 << 1
    orrcs   r7, r7, #1 << 2
    orrcc   r7, r7, #1 << 3
    orrmi   r7, r7, #1 << 4
    orrpl   r7, r7, #1 << 5
    orrvs   r7, r7, #1 << 6
    orrvc   r7, r7, #1 << 7
    orrhi   r7, r7, #1 << 8
    orrls   r7, r7, #1 << 9
    orrge   r7, r7, #1 << 10
    orrlt   r7, r7, #1 << 11
    orrgt   r7, r7, #1 << 12
    orrle   r7, r7, #1 << 13
    orral   r7, r7, #1 << 14
    END_BLOCK
    .endr

    BLOCK   "branches forward and back", 0
    mov     r7, #5
    mov     r8, #0
1:  add     r8, r8, #3
    subs    r7, r7, #1
    bne     1b
    b       2f
    mov     r8, #0
2:  beq     3f
    mov     r9, #0
3:  END_BLOCK

    BLOCK   "bl and mov pc, lr", 0
    bl      1f
    b       2f
1:  mov     r7, lr
    mov     pc, lr
2:  END_BLOCK

    BLOCK   "conditional bl with Z set", ZF
    blne    1f
    bleq    2f
1:  mov     r7, #1
2:  END_BLOCK

    BLOCK   "bx to ARM code", 0
    adr     r0, 1f
    bx      r0
    mov     r7, #1
1:  END_BLOCK

    BLOCK   "jump table through add pc, pc, r1, lsl #2", 0
    mov     r1, #2
    add     pc, pc, r1, lsl #2
    nop
    b       1f
    b       2f
    b       3f
1:  mov     r7, #10
    b       4f
2:  mov     r7, #20
    b       4f
3:  mov     r7, #30
4:  END_BLOCK

    BLOCK   "bx to Thumb and back", CF
    ldr     r0, =1f + 1
    bx      r0
    .thumb
1:  movs    r7, #9
    adcs    r7, r7
    ldr     r1, =2f
    bx      r1
    .align  2
    .ltorg
    .arm
2:  END_BLOCK

    b       finish
