@ Software-interrupt dispatcher.
@
@ The call number is the comment field of the SWI instruction before LR: in ARM state bits
@ 23-16 of the word at LR-4, in Thumb state the low byte of the halfword at LR-2. Both are the
@ byte at LR-2. The body runs in System mode with IRQs enabled (so a long call does not hold up
@ interrupts), gets R0-R3 as its arguments and returns its results there; R4-R11 are preserved.
@ The SPSR is kept on the Supervisor stack so an SWI made by an interrupt handler that itself
@ interrupted an SWI comes back intact.
    .include "bios.inc"

    .text
    .arm
    .global swi_entry
swi_entry:
    stmfd   sp!, {r11, r12, lr}
    ldrb    r12, [lr, #-2]          @ the call number, in either instruction set
    cmp     r12, #SWI_TABLE_ENTRIES
    adrlo   r11, swi_table
    ldrlo   r11, [r11, r12, lsl #2]
    adrhs   r11, swi_unserved
    mrs     r12, spsr
    stmfd   sp!, {r12}
    mov     r12, #MODE_SYS          @ System mode, IRQs enabled
    msr     cpsr_c, r12
    stmfd   sp!, {lr}
    mov     lr, pc                  @ returns to swi_return, the instruction after the BX
    bx      r11
@ Where every body returns. Nothing branches here, so this label is what seeds its translation;
@ without it the return point is covered only when discovery works out the LR the BX leaves,
@ and is otherwise left to the dispatch-miss path on every call.
    .global swi_return
swi_return:
    ldmfd   sp!, {lr}
    mov     r12, #(MODE_SVC | PSR_I)
    msr     cpsr_c, r12
    ldmfd   sp!, {r12}
    msr     spsr_cxsf, r12
    ldmfd   sp!, {r11, r12, lr}
    movs    pc, lr                  @ back to the caller's mode and instruction set

@ Calls this BIOS does not serve return at once with every register unchanged: the arc
@ tangents, the affine set-ups, BitUnPack, the Huffman and difference decoders, the sound
@ driver calls (0x1A-0x1F, 0x20-0x24, 0x28-0x2A), MultiBoot, HardReset and CustomHalt.
    .global swi_unserved
swi_unserved:
    bx      lr

    .align 2
swi_table:
    .word   swi_soft_reset          @ 0x00 SoftReset
    .word   swi_register_ram_reset  @ 0x01 RegisterRamReset
    .word   swi_halt                @ 0x02 Halt
    .word   swi_stop                @ 0x03 Stop
    .word   swi_intr_wait           @ 0x04 IntrWait
    .word   swi_vblank_intr_wait    @ 0x05 VBlankIntrWait
    .word   swi_div                 @ 0x06 Div
    .word   swi_div_arm             @ 0x07 DivArm
    .word   swi_sqrt                @ 0x08 Sqrt
    .word   swi_unserved            @ 0x09 ArcTan
    .word   swi_unserved            @ 0x0A ArcTan2
    .word   swi_cpu_set             @ 0x0B CpuSet
    .word   swi_cpu_fast_set        @ 0x0C CpuFastSet
    .word   swi_get_bios_checksum   @ 0x0D GetBiosChecksum
    .word   swi_unserved            @ 0x0E BgAffineSet
    .word   swi_unserved            @ 0x0F ObjAffineSet
    .word   swi_unserved            @ 0x10 BitUnPack
    .word   swi_lz77_wram           @ 0x11 LZ77UnCompWram
    .word   swi_lz77_vram           @ 0x12 LZ77UnCompVram
    .word   swi_unserved            @ 0x13 HuffUnComp
    .word   swi_rl_wram             @ 0x14 RLUnCompWram
    .word   swi_rl_vram             @ 0x15 RLUnCompVram
    .word   swi_unserved            @ 0x16 Diff8bitUnFilterWram
    .word   swi_unserved            @ 0x17 Diff8bitUnFilterVram
    .word   swi_unserved            @ 0x18 Diff16bitUnFilter
    .word   swi_sound_bias          @ 0x19 SoundBias
swi_table_end:
    .equ SWI_TABLE_ENTRIES, (swi_table_end - swi_table) / 4
