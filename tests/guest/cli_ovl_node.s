| The overlay node of cli_ovl_root: code in one hunk that returns a value from a second hunk through a relocation.
        .text
entry:  move.l  value,d0
        rts

        .data
value:  .long   0x4f564c59              | "OVLY"
