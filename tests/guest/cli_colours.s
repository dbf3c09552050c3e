| Boot block: a copper list paints the background red down to beam line 0x90 and green below it, then the CPU idles.
        lea     0xdff000,a5
        lea     0x70000,a0
        move.l  #0x01800f00,(a0)+       | COLOR00 red
        move.l  #0x9001fffe,(a0)+       | wait for line 0x90
        move.l  #0x018000f0,(a0)+       | COLOR00 green
        move.l  #0xfffffffe,(a0)        | end of list
        move.l  #0x70000,0x80(a5)       | COP1LC
        move.w  d0,0x88(a5)             | COPJMP1
        move.w  #0x8280,0x96(a5)        | DMA on, copper on
idle:   bra.s   idle
