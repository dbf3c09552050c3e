/* Layout for guest programs turned into hunk executables: every output
   section becomes one hunk, so each starts 4-byte aligned and the linker
   keeps the relocations (--emit-relocs) for elf2hunk. Sections whose names
   end in _chip are kept apart because their hunks ask for chip memory. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(__guest_entry)

SECTIONS
{
  __guest_entry = 0;
  .text 0 : { *(.text .text.*) *(.rodata .rodata.*) . = ALIGN(4); }
  .data ALIGN(4) : { *(.data .data.*) . = ALIGN(4); }
  .data_chip ALIGN(4) : { *(.data_chip) . = ALIGN(4); }
  .bss ALIGN(4) (NOLOAD) : { *(.bss .bss.*) *(COMMON) . = ALIGN(4); }
  .bss_chip ALIGN(4) (NOLOAD) : { *(.bss_chip) . = ALIGN(4); }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
