/* Oracle programs: static Linux user-mode executables whose loadable bytes form one raw image
   from 0x02000000, so the interpreter can run the same bytes at the same addresses on its flat
   memory. Code and data sit on separate pages: qemu would otherwise retranslate code on every
   store to its page. */
OUTPUT_ARCH(arm)
ENTRY(_start)

SECTIONS
{
  . = 0x02000000;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
    *(.rodata .rodata.*)
  }
  . = ALIGN(0x1000);
  .data : { *(.data .data.*) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  ASSERT(_start == 0x02000000, "the interpreter enters the image at its first byte")
  ASSERT(record_top <= 0x02040000, "the image and its records must fit the flat memory")
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
