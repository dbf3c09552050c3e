| At the end of an interrupt the queued input events go to the input handlers in priority order, each getting the list the one before passed on, before the exception returns.
        .equ    INTENA, 0xdff09a
        .equ    INTREQ, 0xdff09c
        .equ    PASS_ON, 0x2000         | long: nonzero = the first handler passes the events on
        .equ    PASSES, 0x2004          | long: main-loop passes
        .equ    BAD, 0x2008             | long: 1 when the loop found a register changed

        bra.w   start                   | 1000
        .long   first                   | 1004
        .long   second                  | 1008

start:  move.w  #0x7fff,INTENA
        move.w  #0x7fff,INTREQ
        move.w  #0xc020,INTENA          | master enable + VERTB
        .include "hle_watched_loop.i"

| A1 = is_Data, this handler's record: runs, A0, A1, SR.
note:   addq.l  #1,(a1)
        move.l  a0,4(a1)
        move.l  a1,8(a1)
        move.w  sr,12(a1)
        rts
first:  bsr.s   note
        move.l  a0,d0                   | the events go on
        tst.l   PASS_ON
        bne.s   1f
        moveq   #0,d0                   | nothing goes on: the chain ends
1:      rts
second: bsr.s   note
        move.l  a0,d0
        rts
