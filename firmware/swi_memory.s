@ CpuSet, CpuFastSet and SoundBias.
    .include "bios.inc"

    .text
    .arm

@ CpuSet: r0 source, r1 destination, r2 control: bits 0-20 unit count, bit 24 fill (the
@ source unit is repeated), bit 26 32-bit units (else 16-bit). r0-r2 are left unchanged.
    .global swi_cpu_set
swi_cpu_set:
    stmfd   sp!, {r0-r2}
    tst     r2, #(1 << 26)
    bne     cpu_set_words
    bic     r0, r0, #1              @ halfword units: both addresses halfword-aligned
    bic     r1, r1, #1
    mov     r3, r2, lsl #11         @ the 21-bit count
    movs    r3, r3, lsr #11
    beq     cpu_set_done
    tst     r2, #(1 << 24)
    bne     2f
1:  ldrh    r12, [r0], #2           @ copy halfwords
    strh    r12, [r1], #2
    subs    r3, r3, #1
    bne     1b
    b       cpu_set_done
2:  ldrh    r12, [r0]               @ fill halfwords
    strh    r12, [r1], #2
    subs    r3, r3, #1
    bne     2b
    b       cpu_set_done

@ CpuFastSet: as CpuSet with 32-bit units always, moved in blocks of eight: the count is
@ rounded up to a multiple of 8.
    .global swi_cpu_fast_set
swi_cpu_fast_set:
    stmfd   sp!, {r0-r2}
    mov     r3, r2, lsl #11
    movs    r3, r3, lsr #11
    beq     cpu_set_done
    add     r3, r3, #7
    bic     r3, r3, #7
    b       cpu_set_word_units
cpu_set_words:
    mov     r3, r2, lsl #11
    movs    r3, r3, lsr #11
    beq     cpu_set_done
cpu_set_word_units:
    bic     r0, r0, #3              @ word units: both addresses word-aligned
    bic     r1, r1, #3
    tst     r2, #(1 << 24)
    bne     4f
3:  ldr     r12, [r0], #4           @ copy words
    str     r12, [r1], #4
    subs    r3, r3, #1
    bne     3b
    b       cpu_set_done
4:  ldr     r12, [r0]               @ fill words
    str     r12, [r1], #4
    subs    r3, r3, #1
    bne     4b
cpu_set_done:
    ldmfd   sp!, {r0-r2}
    bx      lr

@ SoundBias: r0 non-zero sets the bias level to its middle, zero to 0.
    .global swi_sound_bias
swi_sound_bias:
    ldr     r12, =REG_SOUNDBIAS
    cmp     r0, #0
    movne   r11, #SOUNDBIAS_LEVEL
    moveq   r11, #0
    strh    r11, [r12]
    bx      lr
    .pool
