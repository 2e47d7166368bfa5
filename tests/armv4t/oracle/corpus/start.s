@ Entry and exit of every oracle program: set up the record stack, run the blocks (each corpus
@ file supplies `blocks`, ending with a branch to `finish`), write the records to stdout and
@ exit with status 0, or with status 2 when the records outgrew their space (they would have
@ overwritten the data below it).
    .include "harness.inc"

    .equ STDOUT, 1
    .equ SYS_EXIT, 1                    @ Linux EABI system call numbers (in r7)
    .equ SYS_WRITE, 4
    .equ EXIT_OK, 0
    .equ EXIT_RECORDS_OVERFLOW, 2

    .section .text.start, "ax"
    .arm
    .global _start
_start:
    ldr     sp, =record_top
    b       blocks

    .text
    .global finish
finish:
    ldr     r0, =record_bottom
    cmp     sp, r0
    movlo   r0, #EXIT_RECORDS_OVERFLOW
    blo     exit
    mov     r0, #STDOUT
    mov     r1, sp
    ldr     r2, =record_top
    sub     r2, r2, sp
    mov     r7, #SYS_WRITE
    svc     #0
    mov     r0, #EXIT_OK
exit:
    mov     r7, #SYS_EXIT
    svc     #0
1:  b       1b
    .ltorg

    .section .rodata
    .align  2
    .global seed_values
seed_values:                            @ r0-r12, r14 at the start of every block
    .word   0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000
    .word   0xFFFFFFFF, 0x12345678, 0x80000001, 0x0000001F
    .word   0x00000020, 0xFFFFFF00, 0x55AA55AA, 0xDEADBEEF
    .word   0x0000FFFF, 0x87654321

    .data
    .align  4
    .set    lead_in, 0
    .rept   16                          @ lead-in for the descending block loads
    .word   0xC3C30000 + lead_in * 0x0101
    .set    lead_in, lead_in + 1
    .endr
    .global load_area
load_area:                              @ read by the load blocks, never written
    .byte   0x80, 0x7F, 0xFF, 0x01, 0x34, 0x12, 0x78, 0x56
    .byte   0xF0, 0xDE, 0xBC, 0x9A, 0x00, 0x80, 0xFF, 0x7F
    .word   0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00
    .word   0x8000FFFF, 0x7FFF0001, 0xCAFEF00D, 0x0BADBEEF
    .word   0x00000000, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF
    .word   0x13579BDF, 0x2468ACE0, 0xA5A5A5A5, 0x5A5A5A5A
    .global store_area
store_area:                             @ written and read back by the store blocks
    .set    fill, 0
    .rept   16
    .word   0xE7E70000 + fill * 0x0101
    .set    fill, fill + 1
    .endr

    .bss
    .align  4
record_bottom:
    .space  0x18000                     @ records and the blocks' own stack use
    .global record_top
record_top:
