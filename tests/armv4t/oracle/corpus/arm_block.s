@ ARM block transfers: all four addressing modes, with and without write-back, over short, long
@ and gapped register lists; the store of a base that comes first in its list, the load of a base
@ without write-back, a load of R15, and a balanced push and pop on the stack. Loads take r8 =
@ load_area + 32; stores go around r8 = store_area + 16 and the block reads store_area
@ +0..+31 back into r0-r7 (r12 holds store_area).
    .include "harness.inc"
    .text
    .arm

.macro LOADM insn:vararg
    BLOCK   "\insn", 0
    ldr     r8, =load_area + 32
    \insn
    END_BLOCK
.endm

.macro STOREM insn:vararg
    BLOCK   "\insn", 0
    ldr     r12, =store_area
    add     r8, r12, #16
    \insn
    ldmia   r12, {r0-r7}
    END_BLOCK
.endm

    .global blocks
blocks:
    LOADM   ldmia r8, {r0-r7}
    LOADM   ldmia r8!, {r0, r2, r4}
    LOADM   ldmia r8!, {r7}
    LOADM   ldmib r8, {r1, r14}
    LOADM   ldmib r8!, {r0-r3}
    LOADM   ldmda r8, {r0-r7}
    LOADM   ldmda r8!, {r5}
    LOADM   ldmda r8!, {r0, r9, r14}
    LOADM   ldmdb r8, {r0, r11, r14}
    LOADM   ldmdb r8!, {r0-r7, r9-r12, r14}
    LOADM   ldmia r8, {r0, r8, r9}
    LOADM   ldmdb r8, {r7, r8}

    STOREM  stmia r8, {r9, r11, r14}
    STOREM  stmia r8!, {r0-r3}
    STOREM  stmib r8, {r10}
    STOREM  stmib r8!, {r10, r11}
    STOREM  stmda r8, {r9-r11, r14}
    STOREM  stmda r8!, {r1, r5, r9}
    STOREM  stmdb r8, {r4-r6}
    STOREM  stmdb r8!, {r9-r11, r14}
    STOREM  stmia r8!, {r8, r9}
    STOREM  stmdb r8!, {r8, r10, r11}
    STOREM  stmia r8, {r7, r8, r9}

    BLOCK   "ldmia loading r15", 0
    adr     r9, 1f
    ldmia   r9, {r7, pc}
1:  .word   0x13572468
    .word   2f
    mov     r7, #0
2:  END_BLOCK

    BLOCK   "push and pop through the stack", 0
    stmdb   sp!, {r0-r5}
    ldmia   sp!, {r6-r11}
    stmfd   sp!, {r12, r14}
    ldmfd   sp!, {r0, r1}
    END_BLOCK

    @ A failed condition transfers nothing and writes nothing back.
    BLOCK   "ldmiane and ldmiaeq with Z set", ZF
    ldr     r8, =load_area + 32
    ldmiane r8!, {r0-r3}
    ldmiaeq r8!, {r4, r5}
    END_BLOCK

    b       finish
