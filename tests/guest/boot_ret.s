| Boot block that returns at once with the D0 and A0 the test left at 0x3000 and 0x3004.
        move.l  0x3000,d0
        movea.l 0x3004,a0
        rts
