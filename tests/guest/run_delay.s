| An interrupt requested by instruction k is taken after instruction k+1.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c

start:  move.l  #handler,0x6c
        move.w  #0x7fff,INTREQ
        move.w  #0xc020,INTENA          | VERTB enabled, nothing requested yet
        moveq   #0,d1
        moveq   #0,d2
        move.w  #0x2000,sr              | mask 0
        move.w  #0x8020,INTREQ          | k: request VERTB
        moveq   #1,d1                   | k+1: still runs
        moveq   #2,d2                   | not reached before the handler
spin:   bra.s   spin

handler:
        move.l  d1,0x2000
        move.l  d2,0x2004
        move.w  #0x7fff,INTENA
halt:   bra.s   halt
