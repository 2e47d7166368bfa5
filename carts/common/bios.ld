/* A 16 KiB BIOS image linked at address 0. */
OUTPUT_ARCH(arm)
ENTRY(_bios_reset)

MEMORY
{
  bios (rx) : ORIGIN = 0x00000000, LENGTH = 16K
}

SECTIONS
{
  .text : {
    KEEP(*(.vectors))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > bios
  .data : { *(.data .data.*) } > bios
  .bss : { *(.bss .bss.*) *(COMMON) } > bios
  ASSERT(SIZEOF(.bss) == 0, "the BIOS image must not need RAM sections")
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
