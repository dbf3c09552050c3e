| Constant for kit_flat.s, included to prove .include lookup and re-assembly.
        .equ    KIT_VALUE, 0x1234
