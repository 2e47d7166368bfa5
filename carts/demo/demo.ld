/* The demo's layout: the common cartridge layout, with the interrupt handler at a fixed ROM
   address. Nothing branches to the handler (the BIOS reaches it through the pointer at
   0x03007FFC), so the translation is told where it is: demo.gen seeds 0x08000200. */
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY
{
  rom   (rx)  : ORIGIN = 0x08000000, LENGTH = 32M
  ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
  iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K - 0x200
}

SECTIONS
{
  .text : {
    KEEP(*(.header))
    *(.text.start)
    . = 0x200;                        /* 0x08000200: the handler slot */
    KEEP(*(.text.demo_irq))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > rom

  .iwram : {
    __iwram_start = .;
    *(.iwram .iwram.*)
    *(.data .data.*)
    . = ALIGN(4);
    __iwram_end = .;
  } > iwram AT > rom
  __iwram_load = LOADADDR(.iwram);

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > iwram

  .ewram (NOLOAD) : {
    *(.ewram .ewram.*)
  } > ewram

  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
