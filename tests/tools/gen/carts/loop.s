@ Two long guest loops for the stack test of translated code.
@ First 10,000,000 rounds of ping and pong branching to each other: every round leaves one host
@ function for the other, so only tail calls keep the host stack flat. Then 10,000,000 calls
@ of leaf_a, which branches on to leaf_b, which returns through BX LR.
@ Results: r1 = 3 per ping round after the first, r2 = 4 per call; SWI 0xEE marks the end.
    .section .header, "ax"
    .arm
    .global _start
_start:
    b       main
    .fill   0xBC, 1, 0

    .text
    .arm
main:
    mov     r0, #0x00980000
    orr     r0, r0, #0x00009600
    orr     r0, r0, #0x00000080     @ 10,000,000 = 0x00989680
    mov     r1, #0
    mov     r2, #0
    b       ping

ping:
    subs    r0, r0, #1
    beq     calls
    add     r1, r1, #1
    b       pong

pong:
    add     r1, r1, #2
    b       ping

calls:
    mov     r0, #0x00980000
    orr     r0, r0, #0x00009600
    orr     r0, r0, #0x00000080
call_loop:
    bl      leaf_a
    subs    r0, r0, #1
    bne     call_loop
    swi     0xEE0000

leaf_a:
    add     r2, r2, #1
    b       leaf_b

leaf_b:
    add     r2, r2, #3
    bx      lr
