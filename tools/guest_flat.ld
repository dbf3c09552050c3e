/* Layout for flat guest images (raw blobs and boot blocks): everything in
   one section starting at __guest_org (given with --defsym), uninitialised
   data included as zeros so the image can be copied to memory as is. */
OUTPUT_FORMAT("elf32-m68k")
OUTPUT_ARCH(m68k)
ENTRY(__guest_org)

SECTIONS
{
  .text __guest_org : {
    *(.text .text.*) *(.rodata .rodata.*)
    *(.data .data.*) *(.data_chip)
    *(.bss .bss.*) *(.bss_chip) *(COMMON)
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*) }
}
