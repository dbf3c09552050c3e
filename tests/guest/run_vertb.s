| Counts vertical blanks in a level-3 handler while the main loop counts passes.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    FRAMES, 0x2000          | long: handler calls
        .equ    PASSES, 0x2004          | long: main-loop passes

start:  move.l  #vertb,0x6c             | level-3 autovector
        move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0xc020,INTENA          | master enable + VERTB
        move.w  #0x2000,sr              | supervisor, mask 0
loop:   addq.l  #1,PASSES
        bra.s   loop

vertb:  addq.l  #1,FRAMES
        move.w  #0x0020,INTREQ          | acknowledge
        rte
