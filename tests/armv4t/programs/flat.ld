/* Self-checking interpreter programs: code, vectors and constants from address 0 in one flat
   writable region; results in EWRAM, stacks and scratch memory in IWRAM (see check.inc). */
OUTPUT_ARCH(arm)
ENTRY(_reset)

MEMORY
{
  low (rwx) : ORIGIN = 0x00000000, LENGTH = 64K
}

SECTIONS
{
  .text : {
    KEEP(*(.vectors))
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
  } > low
  .bss : { *(.bss .bss.*) *(COMMON) } > low
  ASSERT(SIZEOF(.bss) == 0, "test programs keep their variables in scratch memory")
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
