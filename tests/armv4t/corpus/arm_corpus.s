@ ARM encodings of every class the decoder knows, and of the spaces it leaves undefined. The
@ decoder must agree with objdump on each line; the instruction text of the whole file is the
@ golden file golden/arm_corpus.txt. Encodings the assembler will not write (unpredictable or
@ later-architecture forms) are given as .inst with the instruction they stand for.
    .syntax unified
    .arch armv4t
    .arm
    .text
data_processing:
    and     r0, r1, r2
    eors    r3, r4, r5, lsl #1
    subne   r6, r7, #0xFF
    rsb     r8, r9, r10, lsr #32
    addseq  r1, r2, r3, lsl #2
    adc     r11, r12, r13, asr #5
    sbcs    r0, r0, r14, ror #31
    rsc     r1, r2, r3, rrx
    tst     r4, #0x80000000
    teq     r5, r6, lsl r7
    cmp     r8, #0
    cmn     r9, r10, lsr r11
    orrs    r12, r13, #0x3FC
    mov     r0, r1
    movs    r2, r3, asr r4
    bic     r5, r6, #0xF000000F
    mvn     r7, #0
    mvns    r8, r9, ror r10
    mov     pc, lr
    movs    pc, lr
    subs    pc, lr, #4
    add     pc, pc, r0, lsl #2
    add     r0, pc, #8
    mov     r0, #0xFF000000
    mov     r0, r0
    .inst   0xE1A00060              @ mov r0, r0, ror #0: rrx
    .inst   0xE13FF000              @ teq pc, r0 with Rd 15 (the P form)
    .inst   0xE08F0211              @ add r0, pc, r1, lsl r2
psr_transfers:
    mrs     r0, cpsr
    mrs     r1, spsr
    msr     cpsr_fc, r0
    msr     cpsr_c, r2
    msr     spsr_fsxc, r3
    msr     spsr_x, r1
    msr     cpsr_f, #0xF0000000
    msr     spsr_c, #0xD3
    msrne   cpsr_s, #0x00FF0000
multiplies:
    mul     r0, r1, r2
    muls    r3, r4, r5
    mla     r6, r7, r8, r9
    mlaseq  r10, r11, r12, r13
    umull   r1, r2, r3, r4
    umlals  r5, r6, r7, r8
    smull   r9, r10, r11, r12
    smlal   r0, r1, r2, r3
swaps:
    swp     r0, r1, [r2]
    swpb    r3, r4, [r5]
    swpne   r6, r7, [r8]
single_transfers:
    ldr     r0, [r1]
    ldr     r2, [r3, #4]
    ldr     r4, [r5, #-4]!
    ldr     r6, [r7], #8
    ldr     r8, [r9, r10]
    ldr     r11, [r12, -r0, lsl #3]!
    ldr     r1, [r2], r3, asr #32
    ldr     r4, [r5, r6, rrx]
    ldrb    r7, [r8, #0xFFF]
    ldrbne  r9, [r10], -r11
    str     r12, [r13, #-4]!
    str     r0, [r1], #-0x10
    strb    r2, [r3, r4, ror #8]
    ldrt    r5, [r6], #4
    strbt   r7, [r8], r9
    ldr     pc, [sp], #4
    ldr     r0, [pc, #-8]
    .inst   0xE5D0F000              @ ldrb pc, [r0]
    str     pc, [r0]
    .inst   0xE791000F              @ ldr r0, [r1, pc]
halfword_transfers:
    ldrh    r0, [r1]
    ldrh    r2, [r3, #2]
    ldrh    r4, [r5, #-2]!
    ldrh    r6, [r7], #0xFF
    ldrh    r8, [r9, r10]
    ldrh    r11, [r12, -r0]!
    ldrh    r1, [r2], -r3
    strh    r4, [r5]
    strh    r6, [r7, #0x10]!
    strh    r8, [r9], r10
    strh    r11, [r12, -r0]
    ldrsb   r1, [r2]
    ldrsb   r3, [r4, #-1]
    ldrsb   r5, [r6, #1]!
    ldrsb   r7, [r8], r9
    ldrsb   r10, [r11, -r12]!
    ldrsh   r0, [r1]
    ldrsh   r2, [r3, #-2]!
    ldrsh   r4, [r5], #2
    ldrsh   r6, [r7, r8]
    ldrsheq r9, [r10], -r11
    .inst   0xE1D0F0B0              @ ldrh pc, [r0]
block_transfers:
    ldmia   r0, {r1, r2}
    ldmia   r0!, {r1-r7}
    ldmib   r1!, {r2, r3}
    ldmda   r2, {r0, r3}
    ldmdb   r3!, {r4, r5, r6}
    stmia   r4!, {r0-r3}
    stmib   r5, {r6, r7}
    stmda   r6!, {r0, r1}
    stmdb   sp!, {r4-r11, lr}
    ldmia   sp!, {r4-r11, pc}
    ldmia   r0, {r1, r2}^
    stmia   r0, {r13, r14}^
    ldmia   sp!, {r0-r3, pc}^
    ldmne   r0, {r15}
    stmia   r0, {r0, r15}
    .inst   0xE8BD0000              @ ldmia sp!, {}
    .inst   0xE9200000              @ stmdb r0!, {}
    .inst   0xE8A10003              @ stmia r1!, {r0, r1}
    .inst   0xE8F00006              @ ldmia r0!, {r1, r2}^
branches:
    b       branches
    bl      data_processing
    beq     swaps
    blne    block_transfers
    bx      lr
    bx      r0
    bxne    r3
    b       . + 0x1000
    bl      . - 0x1000
    svc     0
    svc     0x123456
    svcne   0xFFFFFF
undefined_space:
    .inst   0xE7F000F0              @ the permanently undefined encoding
    .inst   0xE7900010              @ register offset with bit 4 set
    .inst   0xE1A000D0              @ a store with SH 2 (a later doubleword load)
    .inst   0xE10000F0              @ a store with SH 3 (a later doubleword store)
    .inst   0xE1100090              @ swap group with bit 20 set, SH 0
    .inst   0xEE010F10              @ coprocessor register transfer
    .inst   0xEE100F10              @ coprocessor register transfer, to ARM
    .inst   0xED931101              @ coprocessor load
    .inst   0xEC000000              @ coprocessor store
    .inst   0xEE000000              @ coprocessor data operation
    .inst   0x06000010              @ undefined, with a condition
