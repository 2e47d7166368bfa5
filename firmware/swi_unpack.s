@ LZ77UnCompWram/Vram and RLUnCompWram/Vram.
@
@ The Vram variants write halfwords only (video memory ignores byte writes): a byte for an even
@ address is held back and goes out with its odd partner; a byte still held at the end is not
@ written. Back-references of the Vram variant read the destination as halfwords, so data meant
@ for it never refers to the byte just written.
    .include "bios.inc"

    .text
    .arm

@ Puts the byte in r9 at r1 and advances r1. r12: 1 bytes, 2 halfwords; r10 holds the even byte.
put_byte:
    cmp     r12, #1
    streqb  r9, [r1], #1
    bxeq    lr
    tst     r1, #1
    moveq   r10, r9
    orrne   r3, r10, r9, lsl #8
    strneh  r3, [r1, #-1]
    add     r1, r1, #1
    bx      lr

    .global swi_lz77_wram
swi_lz77_wram:
    mov     r12, #1
    b       lz77
    .global swi_lz77_vram
swi_lz77_vram:
    mov     r12, #2
@ r0: header (size in bits 8-31), data after it; r1: destination. Returns r0 after the last
@ source byte used, r1 after the last byte written, r3 = 0.
lz77:
    stmfd   sp!, {r2, r4-r10, lr}
    ldrb    r2, [r0, #1]            @ the header need not be aligned
    ldrb    r3, [r0, #2]
    orr     r2, r2, r3, lsl #8
    ldrb    r3, [r0, #3]
    orr     r2, r2, r3, lsl #16     @ bytes still to produce
    add     r0, r0, #4
    mov     r4, #0                  @ flags left in r5
    cmp     r2, #0
    ble     lz77_done
lz77_token:
    subs    r4, r4, #1
    ldrmib  r5, [r0], #1            @ a new flag byte, most significant bit first
    movmi   r4, #7
    tst     r5, #0x80
    mov     r5, r5, lsl #1
    bne     lz77_reference
    ldrb    r9, [r0], #1            @ literal
    bl      put_byte
    sub     r2, r2, #1
    b       lz77_next
lz77_reference:
    ldrb    r6, [r0], #1
    ldrb    r7, [r0], #1
    mov     r8, r6, lsr #4
    add     r8, r8, #3              @ length 3-18
    and     r6, r6, #0xF
    orr     r7, r7, r6, lsl #8
    add     r7, r7, #1              @ distance 1-4096
lz77_copy:
    sub     r6, r1, r7
    cmp     r12, #1
    ldreqb  r9, [r6]
    bicne   r3, r6, #1
    ldrneh  r9, [r3]
    tstne   r6, #1
    movne   r9, r9, lsr #8
    and     r9, r9, #0xFF
    bl      put_byte
    subs    r2, r2, #1
    movlt   r2, #0
    subs    r8, r8, #1
    bne     lz77_copy
lz77_next:
    cmp     r2, #0
    bgt     lz77_token
lz77_done:
    mov     r3, #0
    ldmfd   sp!, {r2, r4-r10, lr}
    bx      lr

    .global swi_rl_wram
swi_rl_wram:
    mov     r12, #1
    b       rl
    .global swi_rl_vram
swi_rl_vram:
    mov     r12, #2
@ r0: header (at r0 rounded down to a word; size in bits 8-31), data at r0 + 4; r1:
@ destination. The output is padded with zero bytes to a whole word. Returns r0 after the last
@ source byte used, r1 after the padding.
rl:
    stmfd   sp!, {r2, r4-r10, lr}
    bic     r3, r0, #3
    ldr     r2, [r3]
    mov     r2, r2, lsr #8          @ bytes still to produce
    mov     r4, r2                  @ the size, for the padding
    add     r0, r0, #4
rl_block:
    cmp     r2, #0
    ble     rl_pad
    ldrb    r5, [r0], #1
    and     r6, r5, #0x7F
    tst     r5, #0x80
    beq     rl_literals
    add     r6, r6, #3              @ one byte repeated 3-130 times
    ldrb    r9, [r0], #1
rl_repeat:
    bl      put_byte
    sub     r2, r2, #1
    subs    r6, r6, #1
    cmpne   r2, #0
    bgt     rl_repeat
    b       rl_block
rl_literals:
    add     r6, r6, #1              @ 1-128 bytes copied
rl_copy:
    ldrb    r9, [r0], #1
    bl      put_byte
    sub     r2, r2, #1
    subs    r6, r6, #1
    cmpne   r2, #0
    bgt     rl_copy
    b       rl_block
rl_pad:
    rsb     r6, r4, #0
    and     r6, r6, #3              @ zero bytes due
    mov     r9, #0
    cmp     r12, #1
    bne     rl_pad_halves
1:  subs    r6, r6, #1
    strgeb  r9, [r1], #1
    bgt     1b
    b       rl_done
rl_pad_halves:
    tst     r1, #1                  @ a held odd byte is dropped; padding starts on the next halfword
    beq     2f
    add     r1, r1, #1
    cmp     r6, #0
    subgt   r6, r6, #1
2:  add     r6, r6, #1
    movs    r6, r6, lsr #1          @ whole halfwords of padding
3:  strneh  r9, [r1], #2
    subnes  r6, r6, #1
    bne     3b
rl_done:
    ldmfd   sp!, {r2, r4-r10, lr}
    bx      lr
