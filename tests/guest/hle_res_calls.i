| Calls library vectors one after the other from the table the test writes at PARAMS: six longs per call, the library base (0 ends the table), the vector's (negative) offset, then D0, D1, A0 and A1. Each call is made through the jump table with A6 = the base, D2-D7 and A2-A4 holding marks; RESULTS gets 13 longs per call: D0-D7 and A0-A4 as the call left them.
        .include "hle_res_lvo.i"

        bra.w   start                   | 1000
        .long   returned                | 1004: the return address of every call

start:  move.l  #PARAMS,table
        move.l  #RESULTS,out
next:   movea.l table,a0
        move.l  (a0)+,d0
        beq.s   finish
        movea.l d0,a6
        movea.l d0,a5
        adda.l  (a0)+,a5                | the entry in the jump table
        move.l  (a0)+,d0
        move.l  (a0)+,d1
        move.l  (a0)+,d2
        movea.l (a0)+,a1
        move.l  a0,table
        movea.l d2,a0
        movem.l marks,d2-d7/a2-a4
        jsr     (a5)
returned:
        movea.l out,a5
        movem.l d0-d7/a0-a4,(a5)
        lea     52(a5),a5
        move.l  a5,out
        bra.s   next
finish: move.l  #1,DONE
idle:   bra.s   idle

table:  .long   0
out:    .long   0
marks:  .long   0xd2d2d2d2, 0xd3d3d3d3, 0xd4d4d4d4, 0xd5d5d5d5, 0xd6d6d6d6, 0xd7d7d7d7
        .long   0xa2a2a2a2, 0xa3a3a3a3, 0xa4a4a4a4
