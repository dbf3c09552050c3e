| The track loader's code, run at 0x1000 after the boot block copied it: marks that it started and counts for ever.
        move.l  #1,0x3ffc
loop:   addq.l  #1,0x3008
        bra.s   loop
