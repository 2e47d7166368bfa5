@ Small functions for the run-time behaviour of translated code: entry and resume, direct
@ calls, and a Thumb POP/BX return that matches the pending call or returns elsewhere.
@ The test sets r5 = 0 for the good callee, r5 = 1 for the one that returns past its caller,
@ and r13 to a stack in IWRAM.
    .section .header, "ax"
    .arm
    .global _start
_start:
    b       entry
    .fill   0xBC, 1, 0

    .text
    .arm
    .global entry
entry:                              @ 0x080000C0
    mov     r6, #1
    mov     r1, #2
    mov     r2, #3
    cmp     r5, #0
    bne     go_bad
    adr     r4, good_caller
    add     r4, r4, #1
    bx      r4
go_bad:
    adr     r4, bad_caller
    add     r4, r4, #1
    bx      r4

    .thumb
    .align  2
    .thumb_func
good_caller:
    mov     r3, #0
    bl      good_callee
    mov     r3, #7
    swi     0x01

    .thumb_func
bad_caller:
    mov     r3, #0
    bl      bad_callee
    mov     r3, #7                  @ skipped: the callee returns past it
    swi     0x02

    .thumb_func
good_callee:
    push    {lr}
    pop     {r0}
    bx      r0

    .thumb_func
bad_callee:
    push    {lr}
    pop     {r0}
    add     r0, #2
    bx      r0
