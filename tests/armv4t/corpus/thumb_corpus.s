@ Thumb encodings of all nineteen formats, with the corners of each. The decoder must agree
@ with objdump on each line; the instruction text of the whole file is the golden file
@ golden/thumb_corpus.txt.
    .syntax unified
    .arch armv4t
    .thumb
    .text
    .align  2
formats_1_to_5:
    lsls    r0, r1, #2
    lsrs    r2, r3, #32
    asrs    r4, r5, #1
    movs    r6, r7
    adds    r0, r1, r2
    subs    r3, r4, #7
    adds    r5, r6, #0
    movs    r0, #255
    cmp     r1, #0
    adds    r2, #1
    subs    r3, #128
    ands    r0, r1
    eors    r2, r3
    lsls    r4, r5
    lsrs    r6, r7
    asrs    r0, r1
    adcs    r2, r3
    sbcs    r4, r5
    rors    r6, r7
    tst     r0, r1
    negs    r2, r3
    cmp     r4, r5
    cmn     r6, r7
    orrs    r0, r1
    muls    r2, r3
    bics    r4, r5
    mvns    r6, r7
    add     r0, r8
    add     r9, r1
    add     r10, r11
    cmp     r0, r12
    cmp     r13, r2
    mov     r8, r0
    mov     r1, r14
    mov     pc, lr
    add     pc, r0
    bx      lr
    bx      r3
    bx      r9
    .inst.n 0x4587                  @ cmp pc, r0
    .inst.n 0x4478                  @ add r0, pc
loads_and_stores:
    ldr     r0, [pc, #0]
    ldr     r1, [pc, #1020]
    str     r0, [r1, r2]
    strb    r3, [r4, r5]
    ldr     r6, [r7, r0]
    ldrb    r1, [r2, r3]
    strh    r4, [r5, r6]
    ldrsb   r7, [r0, r1]
    ldrh    r2, [r3, r4]
    ldrsh   r5, [r6, r7]
    str     r0, [r1, #0]
    ldr     r2, [r3, #124]
    strb    r4, [r5, #31]
    ldrb    r6, [r7, #1]
    strh    r0, [r1, #62]
    ldrh    r2, [r3, #2]
    str     r4, [sp, #0]
    ldr     r5, [sp, #1020]
addresses_and_stack:
    add     r0, pc, #4
    add     r1, sp, #1020
    add     sp, #508
    sub     sp, #4
    push    {r4, lr}
    push    {r0-r7}
    pop     {r4, pc}
    pop     {r1}
    stmia   r0!, {r1, r2}
    ldmia   r3!, {r4-r7}
    .inst.n 0xC801                  @ ldmia r0!, {r0}
branches:
    beq     branches
    bne     branches + 0x100
    bgt     . - 0xFC
self:
    b       self
    b       . + 0x800
    bl      branches
    bl      . + 0x3FFFFC
    swi     0
    swi     255
    .inst.n 0xDEFE                  @ condition 14: a branch "always" on this core
    .inst.n 0xB600                  @ undefined (a later architecture's CPS)
    .inst.n 0xB100                  @ undefined
