| Chip-memory data and bss sections become hunks with the chip bit in their sizes.
        .text
        rts
        .section .data_chip,"aw"
        .long   0x12345678, 0
        .section .bss_chip,"aw",@nobits
        .skip   12
