| VERTB servers on the chain in RAM run once a frame around graphics' own server, in priority order; the interrupted loop keeps its registers.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    SEQ, 0x2000             | long: server runs so far
        .equ    PASSES, 0x2004          | long: main-loop passes
        .equ    BAD, 0x2008             | long: 1 when the loop found a register changed

        bra.w   start                   | 1000
        .long   chained                 | 1004: a server that lets the chain go on
        .long   last                    | 1008: a server that ends the chain

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0xc020,INTENA          | master enable + VERTB
        .include "hle_watched_loop.i"

| A1 = is_Data, this server's record: sequence number of its last run, runs,
| then A0, A5, A6 and D1 as the server found them.
note:   addq.l  #1,SEQ
        move.l  SEQ,(a1)
        addq.l  #1,4(a1)
        move.l  a0,8(a1)
        move.l  a5,12(a1)
        move.l  a6,16(a1)
        move.l  d1,20(a1)
        rts
chained:
        bsr.s   note
        moveq   #0,d0                   | Z set: the next server runs
        rts
last:   bsr.s   note
        moveq   #1,d0                   | Z clear: the chain ends here
        rts
