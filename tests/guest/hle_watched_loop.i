| The interrupted program: loads known values into D0, D1, A0, A1, A5 and A6,
| drops to user mode with every level enabled and loops, counting passes in
| PASSES and setting BAD to 1 if an interrupt came back with a register changed.
        move.l  #0x11111111,d0
        move.l  #0x22222222,d1
        movea.l #0x33333333,a0
        movea.l #0x44444444,a1
        movea.l #0x55555555,a5
        movea.l #0x66666666,a6
        move.w  #0x0000,sr
loop:   cmp.l   #0x11111111,d0
        bne.s   bad
        cmp.l   #0x22222222,d1
        bne.s   bad
        cmpa.l  #0x33333333,a0
        bne.s   bad
        cmpa.l  #0x44444444,a1
        bne.s   bad
        cmpa.l  #0x55555555,a5
        bne.s   bad
        cmpa.l  #0x66666666,a6
        bne.s   bad
        addq.l  #1,PASSES
        bra.s   loop
bad:    move.l  #1,BAD
        bra.s   bad
