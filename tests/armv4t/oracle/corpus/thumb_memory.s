@ Thumb loads and stores in every addressing form: PC-relative, register offset (all widths and
@ sign extensions), immediate offset (word, byte, halfword), SP-relative, PUSH and POP (with
@ a return through POP {PC}) and LDMIA and STMIA. Loads take r6 = load_area + 32; stores write
@ r5 (0x12345678) or r4 (0xFFFFFFFF) around r6 = store_area + 16 and the block reads
@ store_area +0..+15 back into r0-r3 and +16..+31 into r8-r11 (through r7).
    .include "harness.inc"
    .text
    .arm

.macro TLOAD offset, insn:vararg
    THUMB_BLOCK "thumb \insn with r0=\offset", 0
    ldr     r6, =load_area + 32
    ldr     r0, =\offset
    \insn
    THUMB_END_BLOCK
.endm

.macro TSTORE offset, insn:vararg
    THUMB_BLOCK "thumb \insn with r7=\offset", 0
    ldr     r6, =store_area + 16
    ldr     r7, =\offset
    \insn
    ldr     r7, =store_area
    ldmia   r7!, {r0-r3}
    ldr     r7, [r7, #0]
    mov     r8, r7
    ldr     r7, =store_area + 20
    ldr     r7, [r7, #0]
    mov     r9, r7
    ldr     r7, =store_area + 24
    ldr     r7, [r7, #0]
    mov     r10, r7
    ldr     r7, =store_area + 28
    ldr     r7, [r7, #0]
    mov     r11, r7
    THUMB_END_BLOCK
.endm

    .global blocks
blocks:
    TLOAD   4, ldr r7, [r6, r0]
    TLOAD   0xFFFFFFF8, ldr r7, [r6, r0]
    TLOAD   3, ldrb r7, [r6, r0]
    TLOAD   0xFFFFFFE1, ldrb r7, [r6, r0]
    TLOAD   0xFFFFFFE2, ldrh r7, [r6, r0]
    TLOAD   0xFFFFFFEC, ldrh r7, [r6, r0]
    TLOAD   0xFFFFFFEC, ldrsh r7, [r6, r0]
    TLOAD   0xFFFFFFEE, ldrsh r7, [r6, r0]
    TLOAD   0xFFFFFFE0, ldrsb r7, [r6, r0]
    TLOAD   0xFFFFFFE1, ldrsb r7, [r6, r0]
    TLOAD   0xFFFFFFE3, ldrsb r7, [r6, r0]
    TLOAD   0, ldr r7, [r6]
    TLOAD   0, ldr r7, [r6, #4]
    TLOAD   0, ldr r7, [r6, #28]
    TLOAD   0, ldrb r7, [r6, #1]
    TLOAD   0, ldrb r7, [r6, #31]
    TLOAD   0, ldrh r7, [r6, #2]
    TLOAD   0, ldrh r7, [r6, #30]
    TLOAD   0, ldr r6, [r6, #8]

    @ PC-relative loads read from the word-aligned instruction address + 4, at both halfword
    @ positions.
    .irp pad, 0, 1
    THUMB_BLOCK "thumb ldr r7, [pc, #4] after \pad halfwords", 0
    .rept   \pad
    mov     r8, r8
    .endr
    ldr     r7, [pc, #4]
    b       1f
    .align  2
    .word   0x01234567, 0x89ABCDEF, 0x55555555
1:  THUMB_END_BLOCK
    .endr

    TSTORE  0, str r5, [r6, r7]
    TSTORE  0xFFFFFFF4, str r4, [r6, r7]
    TSTORE  3, strb r5, [r6, r7]
    TSTORE  0xFFFFFFF3, strb r4, [r6, r7]
    TSTORE  6, strh r5, [r6, r7]
    TSTORE  0xFFFFFFF6, strh r4, [r6, r7]
    TSTORE  0, str r5, [r6, #8]
    TSTORE  0, str r4, [r6]
    TSTORE  0, strb r5, [r6, #15]
    TSTORE  0, strb r4, [r6, #2]
    TSTORE  0, strh r5, [r6, #14]
    TSTORE  0, strh r4, [r6, #4]
    TSTORE  0, stmia r6!, {r4, r5}
    TSTORE  0, stmia r6!, {r0-r3}

    THUMB_BLOCK "thumb ldmia r6!", 0
    ldr     r6, =load_area + 32
    ldmia   r6!, {r0, r2, r3, r7}
    THUMB_END_BLOCK

    THUMB_BLOCK "thumb sp-relative store and load", 0
    sub     sp, #16
    str     r5, [sp, #4]
    str     r6, [sp, #12]
    ldr     r7, [sp, #4]
    ldr     r0, [sp, #12]
    add     r1, sp, #12
    ldr     r1, [r1, #0]
    add     sp, #16
    THUMB_END_BLOCK

    THUMB_BLOCK "thumb push and pop", 0
    push    {r0-r3, lr}
    pop     {r4-r7}
    pop     {r3}
    push    {r5}
    pop     {r0}
    THUMB_END_BLOCK

    THUMB_BLOCK "thumb bl and pop {pc}", 0
    bl      1f
    b       2f
1:  push    {r4, lr}
    movs    r4, #3
    mov     r7, lr
    pop     {r4, pc}
2:  THUMB_END_BLOCK

    b       finish
