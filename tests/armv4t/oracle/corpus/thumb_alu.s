@ Thumb data processing: shifts by immediate, three-operand add and subtract, 8-bit immediates,
@ every ALU operation (register shifts by 0, 1, 31, 32, 33, 255 and 256), high-register
@ operations, and the PC- and SP-relative address forms. Seed registers: r0 0, r1 1,
@ r2 0x7FFFFFFF, r3 0x80000000, r4 0xFFFFFFFF, r5 0x12345678, r6 0x80000001, r7 0x1F,
@ r8 0x20, r9 0xFFFFFF00, r10 0x55AA55AA, r11 0xDEADBEEF.
    .include "harness.inc"
    .text
    .arm
    .global blocks
blocks:
    .irp rm, r3, r5, r6
    .irp shift, "lsls r7, \rm, #0", "lsls r7, \rm, #1", "lsls r7, \rm, #31"
    TCASES  \shift
    .endr
    .irp shift, "lsrs r7, \rm, #1", "lsrs r7, \rm, #31", "lsrs r7, \rm, #32"
    TCASES  \shift
    .endr
    .irp shift, "asrs r7, \rm, #1", "asrs r7, \rm, #31", "asrs r7, \rm, #32"
    TCASES  \shift
    .endr
    .endr

    .irp op, adds, subs
    .irp rn, r0, r1, r2, r3, r4, r6
    .irp rm, r0, r1, r2, r3, r4, r6
    TCASES  \op r7, \rn, \rm
    .endr
    .endr
    .endr
    .irp rn, r0, r2, r3, r4
    TCASES  adds r7, \rn, #1
    TCASES  subs r7, \rn, #7
    TCASES  adds \rn, #255
    TCASES  subs \rn, #1
    TCASES  cmp \rn, #1
    .endr
    TCASES  movs r7, #0
    TCASES  movs r7, #200

    @ Two-operand ALU operations: Rd is also the first operand.
    .irp op, adcs, sbcs, cmp, cmn
    .irp rd, r0, r1, r2, r3, r4, r6
    .irp rm, r0, r1, r2, r3, r4, r6
    TCASES  \op \rd, \rm
    .endr
    .endr
    .endr
    .irp op, ands, eors, orrs, bics, tst
    .irp rd, r0, r4, r5
    .irp rm, r0, r3, r4, r6
    TCASES  \op \rd, \rm
    .endr
    .endr
    .endr
    .irp rm, r0, r1, r3, r4, r6
    TCASES  negs r7, \rm
    TCASES  mvns r7, \rm
    .endr
    .irp rm, r0, r1, r2, r3, r4, r5
    TCASES  muls r6, \rm, r6
    TCASES  muls r7, \rm, r7
    .endr

    @ Shifts by register: r0 holds the amount.
    .irp amount, 0, 1, 4, 31, 32, 33, 255, 256
    .irp kind, lsls, lsrs, asrs, rors
    THUMB_BLOCK "thumb \kind r6, r0 with r0=\amount [nzcv 0]", 0
    ldr     r0, =\amount
    \kind   r6, r0
    THUMB_END_BLOCK
    THUMB_BLOCK "thumb \kind r5, r0 with r0=\amount [nzcv 0xF]", 0xF
    ldr     r0, =\amount
    \kind   r5, r0
    THUMB_END_BLOCK
    .endr
    .endr

    @ High registers: ADD and MOV leave the flags alone, CMP sets them.
    TCASES  add r8, r1
    TCASES  add r1, r9
    TCASES  add r8, r11
    TCASES  mov r10, r3
    TCASES  mov r2, r11
    TCASES  mov r9, r12
    TCASES  cmp r8, r9
    TCASES  cmp r3, r10
    TCASES  cmp r11, r4
    TCASES  cmp r10, r10

    @ R15 reads as the instruction's address + 4; ADD Rd, PC, #imm aligns it down to a word.
    @ Each form runs once at a word-aligned and once at an odd-halfword address.
    .irp pad, 0, 1
    .irp insn, "add r7, pc", "mov r7, pc", "add r7, pc, #8", "add r7, sp, #16"
    THUMB_BLOCK "thumb \insn after \pad halfwords", 0
    .rept   \pad
    mov     r8, r8
    .endr
    \insn
    THUMB_END_BLOCK
    .endr
    .endr

    THUMB_BLOCK "thumb sub sp and add sp", 0
    sub     sp, #16
    mov     r7, sp
    add     sp, #16
    THUMB_END_BLOCK

    b       finish
